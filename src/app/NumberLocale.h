#pragma once

#include <optional>
#include <string>

namespace tarnel {

// How the node dialog reads and writes a length in the user's locale. The check of an entry
// and its conversion go through the same ParseLength, so every text that passes converts.
class NumberLocale {
 public:
  virtual ~NumberLocale() = default;

  // The length the text stands for; nullopt when it is refused (not a number, a thousands
  // separator, beyond the single-precision range, not finite).
  virtual std::optional<float> ParseLength(const std::string& text) const = 0;

  // The value by the number rule, with the locale's decimal separator.
  virtual std::string FormatLength(float v) const = 0;
};

}  // namespace tarnel
