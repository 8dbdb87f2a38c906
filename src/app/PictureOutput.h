#pragma once

#include <string>
#include <utility>

#include "display/ViewPicture.h"
#include "display/Views.h"
#include "model/Progress.h"

namespace tarnel {

// The formats a picture is exported in.
enum class PictureFormat { Png, Svg, Pdf };

// A picture made as a file's bytes, or the reason it could not be made.
struct MadePicture {
  bool Ok = false;
  std::string Bytes;
  std::string Reason;      // when not Ok: why, ready to follow "Cannot export <file name>: "
  bool Cancelled = false;  // not Ok because the progress asked to stop: nothing to tell
  ChartExtent Chart;       // of a Gantt chart: the rows and time units the picture holds

  static MadePicture Made(std::string bytes, ChartExtent chart = {}) {
    MadePicture m;
    m.Ok = true;
    m.Bytes = std::move(bytes);
    m.Chart = chart;
    return m;
  }
  static MadePicture Failed(std::string reason) {
    MadePicture m;
    m.Reason = std::move(reason);
    return m;
  }
  static MadePicture Stopped() {
    MadePicture m;
    m.Cancelled = true;
    return m;
  }
};

enum class PrintStatus {
  Printed,    // on a printer
  Cancelled,  // the print dialog was cancelled, or the progress asked to stop
  Failed,
  ToFile,  // the dialog chose a file: its bytes are made, for the caller to save
};

struct PrintResult {
  PrintStatus Status = PrintStatus::Printed;
  std::string Reason;  // when Failed: why, ready to follow "Cannot print: "
  std::string Path;    // when ToFile: the file the dialog chose, and its bytes
  std::string Bytes;
  ChartExtent Chart;  // of a Gantt chart: the rows and time units the page holds

  static PrintResult Failed(std::string reason) {
    PrintResult r;
    r.Status = PrintStatus::Failed;
    r.Reason = std::move(reason);
    return r;
  }
  static PrintResult Cancelled() {
    PrintResult r;
    r.Status = PrintStatus::Cancelled;
    return r;
  }
  static PrintResult ToFile(std::string path, std::string bytes, ChartExtent chart = {}) {
    PrintResult r;
    r.Status = PrintStatus::ToFile;
    r.Path = std::move(path);
    r.Bytes = std::move(bytes);
    r.Chart = chart;
    return r;
  }
};

// Where pictures of the views are made and printed: PNG, SVG and PDF bytes in memory, and the
// print dialog with its printer. Implemented with Qt in ui/ and as a fake in tests. Both report
// to progress as they make the picture, and stop when it asks them to.
class PictureOutput {
 public:
  virtual ~PictureOutput() = default;

  // The picture as the bytes of a file in the format. Writes nothing.
  virtual MadePicture Make(PictureFormat format, const ViewPicture& picture,
                           const Progress& progress = {}) = 0;

  // Asks for a printer in the print dialog, then prints the picture on one page of it, scaled
  // down to fit the printable area and centred; a paged picture (ViewPicture::Paged) on as many
  // pages as it takes, the header row on each. name: the web's name, that the job takes and
  // that a file destination proposes with ".pdf" in folder. When the dialog chose a file the
  // page is made in memory and returned with the file's path (ToFile): nothing is written.
  virtual PrintResult Print(const ViewPicture& picture, const std::string& name,
                            const std::string& folder, const Progress& progress = {}) = 0;
};

}  // namespace tarnel
