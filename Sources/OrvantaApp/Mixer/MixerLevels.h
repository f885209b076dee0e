#pragma once
// The texts and levels the mixer's strips show, kept apart from the widgets so they can be checked alone:
// decibel text of a fader gain, percent text of a meter level, and the fill of a channel's meters (which
// follow its fader, not the sound). Non-finite values never reach an integer conversion.
#include <QString>

namespace OrvantaApp::MixerLevels {

/// 20·log10(gain) with one decimal ("0.0", "-1.9", "-6.0"); "-inf" for 0 or less and for a value that is
/// not finite.
QString decibelText(float gain);
/// `value` with `decimals` digits after a point, rounded as C's formatted output rounds and with a point
/// whatever the locale.
QString fixed(double value, int decimals);
/// The level × 100 truncated toward zero ("45"); "-inf" for a value that is not finite. Values too large
/// for an integer are held at ±1,000,000,000.
QString percentText(float level);
/// The filled fraction of a channel strip's left (right) meter: 0 while muted, else the fader's gain × 0.9
/// (× 0.85).
float channelMeterLevel(float volume, bool muted, bool left);

}  // namespace OrvantaApp::MixerLevels
