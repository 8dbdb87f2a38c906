#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/PictureOutput.h"
#include "support/RecordingSurface.h"

namespace tarnel::test {

// Picture output that draws every picture it is given on a recording surface and keeps what
// it drew. Make returns Bytes (or fails with MakeFailure when that is set); Print answers from
// PrintResults, Printed when none is scripted. Both report to the progress twice (half way and
// done) and stop, cancelled, when it asks them to.
class FakePictureOutput : public PictureOutput {
 public:
  struct Drawn {
    std::optional<PictureFormat> Format;  // empty for a print
    PictureView View = PictureView::Cleared;
    Canvas Area;
    std::vector<SurfaceCall> Calls;
  };
  struct PrintRequest {
    std::string Name;
    std::string Folder;
  };
  std::vector<Drawn> Pictures;
  std::vector<PrintRequest> PrintRequests;
  std::string Bytes = "picture";
  std::optional<std::string> MakeFailure;
  std::optional<ChartExtent> Chart;  // what Make says its picture holds, instead of the canvas's
  std::deque<PrintResult> PrintResults;

  MadePicture Make(PictureFormat format, const ViewPicture& picture,
                   const Progress& progress) override;
  PrintResult Print(const ViewPicture& picture, const std::string& name, const std::string& folder,
                    const Progress& progress) override;

 private:
  Drawn Record(const ViewPicture& picture);
};

}  // namespace tarnel::test
