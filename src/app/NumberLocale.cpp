/*
 * Passes both directions straight to the model's number functions, adding no locale handling of
 * its own.
 */
#include "app/NumberLocale.h"

#include "model/Numbers.h"

namespace tarnel {

std::optional<float> PlainNumberLocale::ParseLength(const std::string& text) const {
  return ParseNumber(text);
}

std::string PlainNumberLocale::FormatLength(float v) const { return FormatNumber(v); }

}  // namespace tarnel
