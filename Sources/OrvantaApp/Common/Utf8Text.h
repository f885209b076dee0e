#pragma once
// The engine speaks UTF-8 in std::string_view; Qt speaks QString.
#include <QString>
#include <string_view>

namespace OrvantaApp {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace OrvantaApp
