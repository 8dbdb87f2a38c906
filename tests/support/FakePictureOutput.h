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
// PrintResults, Printed when none is scripted.
class FakePictureOutput : public PictureOutput {
 public:
  struct Drawn {
    std::optional<PictureFormat> Format;  // empty for a print
    PictureView View = PictureView::Cleared;
    Canvas Area;
    std::vector<SurfaceCall> Calls;
  };
  std::vector<Drawn> Pictures;
  std::string Bytes = "picture";
  std::optional<std::string> MakeFailure;
  std::deque<PrintResult> PrintResults;

  MadePicture Make(PictureFormat format, const ViewPicture& picture) override;
  PrintResult Print(const ViewPicture& picture) override;

 private:
  Drawn Record(const ViewPicture& picture);
};

}  // namespace tarnel::test
