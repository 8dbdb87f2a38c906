#pragma once

#include <functional>

#include "app/PictureOutput.h"
#include "display/ViewPicture.h"

class QPrinter;
class QWidget;

namespace tarnel {

// The screen that pictures are made for: its logical dots per inch (what one of the views'
// pixels is) and its device pixel ratio.
struct ScreenDensity {
  double DpiX = 96;
  double DpiY = 96;
  double PixelRatio = 1;
};

// The picture as a PNG image: the Qt drawing surface's picture of the canvas at twice the
// screen's pixel density, on the window's background colour; where that is too large for a PNG
// image, at the screen's density, then at three quarters and half of it. A Gantt chart or a
// schedule too large even at half holds there the first rows and time units that fit the image
// (MadePicture::Chart says how many). Each report to progress and stop, cancelled, when it asks
// them to: the planning (measuring the texts) to 0.1, then a PNG's drawing to 0.3, its
// rasterising to 0.6 and its writing, as the writer's bytes come, to 1; an SVG's or a PDF's
// drawing to 1.
MadePicture MakePng(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress = {});
// The picture as an SVG drawing in twips (its view box), as large as the canvas is on the
// screen; the texts are text elements.
MadePicture MakeSvg(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress = {});
// The picture as a PDF document of one page the size of the canvas (a canvas beyond the 200
// inches that PDF readers take is scaled down to that).
MadePicture MakePdf(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress = {});

// Prints the picture on one page of printer: the page turned landscape when the canvas is
// wider than tall, then choose(printer) (the print dialog; false when it was cancelled), then
// the picture scaled down to fit the printable area (never up) and centred on it. A paged
// picture (the schedule's table) takes as many pages as its rows need instead, scaled down to
// fit the printable width, each page from its top with the header row. When the printer writes
// a PDF file, the pages are made in memory instead and returned (ToFile) for the caller to
// save: nothing is written. Progress hears of the planning (before choose) to 0.1, then of the
// pages to 1.
PrintResult PrintOnPrinter(QPrinter& printer, const ViewPicture& picture,
                           const ScreenDensity& screen,
                           const std::function<bool(QPrinter&)>& choose = {},
                           const Progress& progress = {});

// PictureOutput with Qt: the pictures for the screen of window, the print dialog owned by it.
class QtPictureOutput : public PictureOutput {
 public:
  // beforeModal runs before the print dialog opens (the window shows its latest picture).
  explicit QtPictureOutput(QWidget* window, std::function<void()> beforeModal = {});

  MadePicture Make(PictureFormat format, const ViewPicture& picture,
                   const Progress& progress) override;
  PrintResult Print(const ViewPicture& picture, const std::string& name, const std::string& folder,
                    const Progress& progress) override;

  // What asks for the printer instead of Qt's print dialog (tests set up a PDF printer here);
  // false when cancelled.
  void SetPrinterChooser(std::function<bool(QPrinter&)> choose) { choose_ = std::move(choose); }

  ScreenDensity Density() const;

 private:
  bool AskForPrinter(QPrinter& printer) const;

  QWidget* window_;
  std::function<void()> beforeModal_;
  std::function<bool(QPrinter&)> choose_;
};

}  // namespace tarnel
