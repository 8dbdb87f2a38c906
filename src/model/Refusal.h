#pragma once

#include <string>

namespace tarnel {

// Why an operation changed nothing, ready to tell the user: the text of a critical message box
// and its title ("" for the application's title).
struct Refusal {
  std::string Text;
  std::string Title;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

}  // namespace tarnel
