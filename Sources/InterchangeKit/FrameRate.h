#pragma once
// Frame rates as interchange files and callers give them. A rate is exact: whole rates stay whole
// (24, 25, 30, 50, 60), and only the NTSC family (23.976, 29.97, 47.95, 59.94 …) carries the 1000/1001
// factor, so a timecode at 30 fps means exactly 1/30 s per frame.

#include <cstdint>
#include <optional>
#include <string_view>

#include "CoreMediaPlus/Rational.h"

namespace InterchangeKit {

/// The exact rate for a decimal number of frames per second: a whole number is itself; a number within
/// 0.005 of n·1000/1001 for a whole n is that NTSC rate (29.97 gives 30000/1001); any other is its
/// thousandfold, truncated, over 1000. Non-finite, non-positive or huge numbers give the invalid value.
CoreMediaPlus::Rational frameRateFromFramesPerSecond(double framesPerSecond);

/// Frames counted per timecode second: the rate rounded to the nearest whole number, halves away from
/// zero (30000/1001 gives 30). 0 for an invalid rate or one that rounds below 1 or above 1000.
std::int64_t nominalFrameRate(const CoreMediaPlus::Rational& rate);

/// True for the two rates that have a drop-frame timecode: 30000/1001 and 60000/1001.
bool hasDropFrameTimecode(const CoreMediaPlus::Rational& rate);

/// The frame rate a time-base text of a file names ("25", "23.98", "29.97", "59.94" …), read with the
/// strict number parser; nothing when unreadable.
std::optional<CoreMediaPlus::Rational> frameRateFromText(std::string_view text);

}  // namespace InterchangeKit
