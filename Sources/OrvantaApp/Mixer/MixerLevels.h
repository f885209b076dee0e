#pragma once
// The texts the mixer's strips show, kept apart from the widgets so they can be checked alone: decibel
// text of a fader gain and percent texts of meter levels. Non-finite values never reach an integer
// conversion.
#include <QString>

namespace OrvantaApp::MixerLevels {

/// 20·log10(gain) with one decimal ("0.0", "-1.9", "-6.0"); "-inf" for 0 or less and for a value that is
/// not finite.
QString decibelText(float gain);
/// `value` with `decimals` digits after a point, rounded as C's formatted output rounds and with a point
/// whatever the locale; a value that rounds to zero has no minus sign.
QString fixed(double value, int decimals);
/// The level × 100 truncated toward zero ("45"); "-inf" for a value that is not finite. Values too large
/// for an integer are held at ±1,000,000,000.
QString percentText(float level);
/// "Left l percent, Right r percent" of two meter levels.
QString levelsText(float left, float right);

}  // namespace OrvantaApp::MixerLevels
