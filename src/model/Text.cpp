/*
 * Walks UTF-8 text one character at a time to find what an XML file cannot hold, to count UTF-16
 * units and to shorten keys for messages. FirstUnstorable and Utf16Length both advance by the
 * length that DecodeAt reports, and differ at a length of 0: the search stops there, the count
 * steps over one byte. AppendUtf8 goes the other way, from code point to bytes.
 */
#include "model/Text.h"

#include <cstdint>
#include <cstdio>

namespace tarnel {

namespace {

// One character decoded from UTF-8 at text[at]: its code point and its length in bytes, or a
// length of 0 when the bytes there are not UTF-8 (overlong forms, values beyond U+10FFFF and
// cut sequences included). Surrogates encoded as three bytes decode, so that they can be told.
struct Decoded {
  char32_t Code = 0;
  std::size_t Length = 0;
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t code = 0;
  // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is below 0x80,
  // so it is refused as overlong.
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return {};
  }
  // Must come before the loop, which reads up to at + length - 1.
  if (at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return {};
    code = code << 6 | (b & 0x3F);
  }
  if (code < least || code > 0x10FFFF) return {};
  return {code, length};
}

bool Storable(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

std::string Named(const char* form, unsigned value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, form, value);
  return buf;
}

}  // namespace

std::optional<Unstorable> FirstUnstorable(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = DecodeAt(utf8, at);
    if (d.Length == 0) {
      // Without the cast a negative char would widen to a huge unsigned value and print as more
      // than two digits.
      return Unstorable{at, Named("byte 0x%02X", static_cast<unsigned char>(utf8[at]))};
    }
    if (!Storable(d.Code)) return Unstorable{at, Named("U+%04X", static_cast<unsigned>(d.Code))};
    at += d.Length;
  }
  return std::nullopt;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = DecodeAt(utf8, at);
    if (d.Length == 0) {
      // E9 41 counts 2: E9 asks for three bytes and fails alone, then 41 is read as a character.
      ++units;
      ++at;
      continue;
    }
    units += d.Code > 0xFFFF ? 2 : 1;
    at += d.Length;
  }
  return units;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ShownKey(std::string_view key) {
  if (Utf16Length(key) <= kMaxKeyLength) return std::string(key);
  constexpr std::size_t kShownStart = 20;
  std::size_t at = 0;
  // Each round takes one byte and the continuation bytes after it, so the cut never splits a
  // character.
  for (std::size_t shown = 0; at < key.size() && shown < kShownStart; ++shown) {
    ++at;
    while (at < key.size() && (static_cast<unsigned char>(key[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(key.substr(0, at)) + "...";
}

}  // namespace tarnel
