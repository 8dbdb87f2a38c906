#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace tarnel {

inline constexpr double kTwipsPerInch = 1440;

// A UTF-8 text of the core as Qt shows it.
QString ToQString(std::string_view utf8);

// What the user typed as UTF-8 for the core. Every character comes across, those that a web
// file cannot hold too, so that the core can refuse them: a lone surrogate is written as its
// own three bytes rather than replaced.
std::string ToUtf8(const QString& text);

}  // namespace tarnel
