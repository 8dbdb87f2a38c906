#pragma once

#include <QLocale>

#include "app/NumberLocale.h"

namespace tarnel {

// Lengths in the user's locale: the locale's decimal separator and signs, an optional
// exponent, blanks around; thousands separators are refused, and so is a value that is not
// finite or lies beyond the single-precision range.
class QtNumberLocale : public NumberLocale {
 public:
  explicit QtNumberLocale(const QLocale& locale = QLocale());

  std::optional<float> ParseLength(const std::string& text) const override;
  std::string FormatLength(float v) const override;

 private:
  QLocale locale_;
};

}  // namespace tarnel
