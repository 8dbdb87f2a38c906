#include "ui/QtNumberLocale.h"

#include <cmath>
#include <limits>

#include "model/Numbers.h"

namespace tarnel {

QtNumberLocale::QtNumberLocale(const QLocale& locale) : locale_(locale) {
  locale_.setNumberOptions(locale_.numberOptions() | QLocale::RejectGroupSeparator);
}

std::optional<float> QtNumberLocale::ParseLength(const std::string& text) const {
  // Some locales take only "E" for the exponent; "e" is read as the same.
  QString t = QString::fromStdString(text);
  t.replace(QLatin1Char('e'), QLatin1Char('E'));
  bool ok = false;
  const double v = locale_.toDouble(t, &ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return static_cast<float>(v);
}

std::string QtNumberLocale::FormatLength(float v) const {
  // Only the separator changes. ASCII digits and "-" are read in every locale, and so is the
  // exponent as "E" (some locales refuse "e"), so ParseLength reads the text back everywhere.
  QString out;
  for (const char c : FormatNumber(v)) {
    if (c == '.') {
      out += locale_.decimalPoint();
    } else if (c == 'e') {
      out += QLatin1Char('E');
    } else {
      out += QLatin1Char(c);
    }
  }
  return out.toStdString();
}

}  // namespace tarnel
