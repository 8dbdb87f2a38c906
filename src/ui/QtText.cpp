/*
 * Converts text between UTF-8 and Qt's UTF-16, handing each code point to AppendUtf8 on the way
 * out.
 */
#include "ui/QtText.h"

#include "model/Text.h"

namespace tarnel {

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToUtf8(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    // The pair D83D DE00 becomes the single code point U+1F600, and both units are consumed.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      AppendUtf8(QChar::surrogateToUcs4(u, text[i + 1].unicode()), out);
      ++i;
    } else {
      AppendUtf8(u, out);  // a lone surrogate too
    }
  }
  return out;
}

}  // namespace tarnel
