/*
 * Formats gains and meter levels as text, catching values that have no decibel or integer form
 * before they are converted.
 */
#include "OrvantaApp/Mixer/MixerLevels.h"

#include <charconv>
#include <cmath>

namespace OrvantaApp::MixerLevels {

QString decibelText(float gain) {
    if (!std::isfinite(gain) || gain <= 0.0f) return QStringLiteral("-inf");
    const float decibels = 20.0f * std::log10(gain);
    return fixed(static_cast<double>(decibels), 1);
}

// The buffer takes 64 characters; a longer number makes to_chars fail and yields "-inf". The sign
// is dropped only if all digits are zeros: "-0.0" has two zeros in four characters and loses it,
// "-10.0" keeps it.
QString fixed(double value, int decimals) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return QStringLiteral("-inf");
    auto result = QString::fromLatin1(text, written.ptr - text);
    // A value that rounds to zero reads as zero: a fader a hair below unity shows "0.0", not "-0.0".
    if (result.startsWith('-') && result.count('0') == result.size() - (result.contains('.') ? 2 : 1))
        result.remove(0, 1);
    return result;
}

QString percentText(float level) {
    if (!std::isfinite(level)) return QStringLiteral("-inf");
    constexpr double limit = 1e9;
    const double percent = std::trunc(static_cast<double>(level) * 100.0);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined.
    const auto whole = static_cast<long long>(percent > limit ? limit : (percent < -limit ? -limit : percent));
    return QString::asprintf("%lld", whole);
}

QString levelsText(float left, float right) {
    return "Left " + percentText(left) + " percent, Right " + percentText(right) + " percent";
}

}  // namespace OrvantaApp::MixerLevels
