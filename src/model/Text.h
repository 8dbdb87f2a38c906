#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

// The most characters (UTF-16 code units, as the node dialog counts them) a key may have.
inline constexpr std::size_t kMaxKeyLength = 32767;

// A character that a web file cannot hold, found in a UTF-8 text: where its bytes start, and
// how to name it to the user ("U+0001" for a character, "byte 0xE9" for bytes that are not
// UTF-8).
struct Unstorable {
  std::size_t At = 0;
  std::string Code;
};

// The first character of the UTF-8 text that an XML 1.0 document cannot hold, raw or as a
// character reference: U+0000 to U+001F but tab, line feed and carriage return, U+FFFE,
// U+FFFF, a surrogate (a lone one, written as three bytes), and any bytes that are not UTF-8.
std::optional<Unstorable> FirstUnstorable(std::string_view utf8);

// The number of UTF-16 code units of the UTF-8 text (a character beyond U+FFFF counts two), as
// a text box counts characters. Bytes that are not UTF-8 count one each.
std::size_t Utf16Length(std::string_view utf8);

// Appends the character as UTF-8; a surrogate too, as its own three bytes, so that a text that
// holds one keeps it (and FirstUnstorable finds it).
void AppendUtf8(char32_t c, std::string& out);

// A key as a message shows it: one longer than a key may be is cut after its first
// characters, followed by "...".
std::string ShownKey(std::string_view key);

}  // namespace tarnel
