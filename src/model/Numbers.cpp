#include "model/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tarnel {

double RoundHalfEven(double v) {
  // From 2^52 on every double is a whole number. Below, adding 2^52 leaves no fraction bits,
  // so the addition itself rounds: to the nearest, an exact half to even (the default mode,
  // which nothing here changes). The sign comes back for -0.4 -> -0.
  constexpr double kWhole = 4503599627370496.0;  // 2^52
  if (!(std::fabs(v) < kWhole)) return v;        // also infinities and NaN
  const double big = std::copysign(kWhole, v);
  const double sum = v + big;
  return std::copysign(sum - big, v);
}

namespace {
template <typename Int>
std::optional<Int> ToInt(double v) {
  if (std::isnan(v)) return std::nullopt;
  const double r = RoundHalfEven(v);
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(r);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Matches [sign] digits [. digits] [e [sign] digits] with at least one digit in the mantissa.
bool IsPlainDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// Whether a plain decimal beyond the range of a double or a single is tiny rather than huge:
// whether the power of ten of its first significant digit is negative. A value out of range
// rounds to infinity (from 3e38 up) or to zero (below 1e-45), so the sign of that power tells.
bool Tiny(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  long long power = 0;  // of the first significant digit, before the exponent
  bool significant = false;
  bool fraction = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      fraction = true;
    } else if (significant) {
      if (!fraction) ++power;  // 123: 2
    } else if (s[i] != '0') {
      significant = true;
      if (fraction) --power;  // 0.05: -2
    } else if (fraction) {
      --power;
    }
  }
  if (!significant) return true;  // zero
  long long exponent = 0;
  bool negative = false;
  if (i < s.size()) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
  }
  return power + (negative ? -exponent : exponent) < 0;
}

// A plain decimal's value; one beyond the range of a double is infinite when huge and zero
// when tiny, with its sign. Empty when from_chars does not take the whole text.
std::optional<double> DecimalValue(std::string_view s) {
  double d = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), d);
  if (res.ptr != s.data() + s.size()) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    const double sign = s.front() == '-' ? -1.0 : 1.0;
    return Tiny(s) ? std::copysign(0.0, sign) : sign * std::numeric_limits<double>::infinity();
  }
  if (res.ec != std::errc()) return std::nullopt;
  return d;
}

// from_chars takes no leading "+".
std::string_view DropPlus(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return s;
}
}  // namespace

std::optional<int16_t> ToInt16(double v) {
  return ToInt<int16_t>(v);
}
std::optional<int32_t> ToInt32(double v) {
  return ToInt<int32_t>(v);
}

int32_t LinkLengthOf(float length) {
  if (const auto v = ToInt32(length)) return *v;
  return length < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

std::string FormatNumber(float v) {
  if (v == 0) return "0";  // also -0
  char buf[32];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 7);
  return std::string(buf, res.ptr);
}

std::optional<float> ParseNumber(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  if (!IsPlainDecimal(s)) return std::nullopt;
  s = DropPlus(s);
  // Rounded once, straight to the nearest single: through a double, a value just past halfway
  // between two singles could land on the halfway point and round the wrong way.
  float f = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), f);
  if (res.ptr != s.data() + s.size()) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    // Rounded to zero, or to infinity, which is no number.
    if (!Tiny(s)) return std::nullopt;
    return std::copysign(0.0f, s.front() == '-' ? -1.0f : 1.0f);
  }
  if (res.ec != std::errc()) return std::nullopt;
  return f;
}

std::optional<double> NumericTextValue(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  if (!IsPlainDecimal(s)) return std::nullopt;
  return DecimalValue(DropPlus(s));
}

}  // namespace tarnel
