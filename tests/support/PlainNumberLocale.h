#pragma once

#include <optional>
#include <string>

#include "app/NumberLocale.h"
#include "model/Numbers.h"

namespace tarnel::test {

// "." as the decimal separator, whatever the locale: the file's own number forms.
class PlainNumberLocale : public NumberLocale {
 public:
  std::optional<float> ParseLength(const std::string& text) const override {
    return ParseNumber(text);
  }
  std::string FormatLength(float v) const override { return FormatNumber(v); }
};

}  // namespace tarnel::test
