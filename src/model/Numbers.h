#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

// Rounds to the nearest integer, an exact half to the even integer (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double v);

// Checked conversions: round half to even, then fail (nullopt) outside the target range or for
// a value that is not a number. Never wraps.
std::optional<int16_t> ToInt16(double v);
std::optional<int32_t> ToInt32(double v);

// The length of a link made from a node's Length: rounded half to even; a length beyond the
// 32-bit range is held at that range's end, so that the analysis reports it as too long rather
// than taking it as short.
int32_t LinkLengthOf(float length);

// Integer division with the quotient truncated toward zero (-7 / 2 = -3).
constexpr int32_t DivToZero(int32_t a, int32_t b) {
  return a / b;
}

// The number rule: a single-precision value as text with at most 7 significant digits, no
// blanks, no trailing zeros, no decimal separator for whole values, "." as the separator
// whatever the locale (500 -> "500", 2.5 -> "2.5", 0.1f -> "0.1"). Magnitudes that need an
// exponent come out as 1.234568e+07.
std::string FormatNumber(float v);

// Reads a number written by FormatNumber (or any plain decimal with optional sign, fraction
// and exponent, blanks around allowed), "." as the separator, rounded once to the nearest
// single, an exact half to the even one. Fails for anything else and for a value that rounds
// to infinity; one that rounds to zero reads as zero with its sign.
std::optional<float> ParseNumber(std::string_view text);

// True when the whole text reads as one decimal number: optional blanks around it, an optional
// sign, digits with an optional "." and fraction, an optional exponent. Gives its value.
std::optional<double> NumericTextValue(std::string_view text);

}  // namespace tarnel
