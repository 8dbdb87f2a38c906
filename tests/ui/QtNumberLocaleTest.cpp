/*
 * Checks how lengths are read from text and written to it under different locales. A table of
 * cases covers reading, with numbers that must be accepted and texts that must be refused; a
 * second test covers writing and then feeds the written text back through ParseLength in every
 * locale Qt knows.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "ui/QtNumberLocale.h"

namespace tarnel {
namespace {

struct ParseCase {
  const char* locale;
  const char* text;
  // Empty where the text must be refused.
  std::optional<float> expected;
};

class QtNumberLocaleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(QtNumberLocaleParse, ReadsTheLocalesNumbersAndRefusesTheRest) {
  const ParseCase& c = GetParam();
  const QtNumberLocale locale{QLocale(QString::fromLatin1(c.locale))};
  EXPECT_EQ(locale.ParseLength(c.text), c.expected) << c.locale << " \"" << c.text << "\"";
}

// Group separators are refused, not skipped: "1,000" fails in English and "1.000" in German, where
// it could otherwise be taken for 1. A float ends near 3.4e38, so 1e39 is refused and does not
// become infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtNumberLocaleParse,
    ::testing::Values(
        ParseCase{"en_US", "0", 0.0f}, ParseCase{"en_US", "-1", -1.0f},
        ParseCase{"en_US", "2.5", 2.5f}, ParseCase{"en_US", "1e3", 1000.0f},
        ParseCase{"en_US", " 4 ", 4.0f}, ParseCase{"en_US", "abc", std::nullopt},
        ParseCase{"en_US", "3x", std::nullopt}, ParseCase{"en_US", "", std::nullopt},
        ParseCase{"en_US", "1,000", std::nullopt}, ParseCase{"en_US", "1e39", std::nullopt},
        ParseCase{"en_US", "-1e39", std::nullopt}, ParseCase{"en_US", "inf", std::nullopt},
        ParseCase{"en_US", "nan", std::nullopt}, ParseCase{"de_DE", "2,5", 2.5f},
        ParseCase{"de_DE", "2.5", std::nullopt}, ParseCase{"de_DE", "1.000", std::nullopt},
        // Swedish takes only "E" for the exponent; "e" reads the same.
        ParseCase{"sv_SE", "2,5e3", 2500.0f}));

TEST(QtNumberLocale, FormatsByTheNumberRuleWithTheLocalesSeparatorAndReadsItBack) {
  const QtNumberLocale english{QLocale("en_US")};
  const QtNumberLocale german{QLocale("de_DE")};
  EXPECT_EQ(english.FormatLength(2.5f), "2.5");
  EXPECT_EQ(german.FormatLength(2.5f), "2,5");
  EXPECT_EQ(german.FormatLength(3.0f), "3");
  EXPECT_EQ(german.FormatLength(1234567.0f), "1234567");  // no thousands separator
  // Every locale reads back what it writes, exponents and minus signs included.
  for (const QLocale& l :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QtNumberLocale locale(l);
    // The values cover a sign, a fraction and large and small exponents. The comparison is exact,
    // and a refused text gives an empty optional, which fails it as well.
    for (const float v : {-2.5f, 0.1f, 1.234568e+07f, -1.5e-10f}) {
      EXPECT_EQ(locale.ParseLength(locale.FormatLength(v)), v)
          << l.name().toStdString() << " " << locale.FormatLength(v);
    }
  }
}

}  // namespace
}  // namespace tarnel
