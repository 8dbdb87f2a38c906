#pragma once

#include <string>

#include "display/ViewPicture.h"

namespace tarnel {

// The formats a picture is exported in.
enum class PictureFormat { Png, Svg, Pdf };

// A picture made as a file's bytes, or the reason it could not be made.
struct MadePicture {
  bool Ok = false;
  std::string Bytes;
  std::string Reason;  // when not Ok: why, ready to follow "Cannot export <file name>: "
};

enum class PrintStatus { Printed, Cancelled, Failed };

struct PrintResult {
  PrintStatus Status = PrintStatus::Printed;
  std::string Reason;  // when Failed: why, ready to follow "Cannot print: "
};

// Where pictures of the views are made and printed: PNG, SVG and PDF bytes in memory, and the
// print dialog with its printer. Implemented with Qt in ui/ and as a fake in tests.
class PictureOutput {
 public:
  virtual ~PictureOutput() = default;

  // The picture as the bytes of a file in the format. Writes nothing.
  virtual MadePicture Make(PictureFormat format, const ViewPicture& picture) = 0;

  // Asks for a printer in the print dialog, then prints the picture on one page of it, scaled
  // down to fit the printable area and centred. Cancelled when the dialog was cancelled.
  virtual PrintResult Print(const ViewPicture& picture) = 0;
};

}  // namespace tarnel
