#pragma once
// The timecode the editor shows for a time: "HH:MM:SS:FF", whole seconds, then the frames into that second
// counted exactly at a frame rate. The window draws it, and the timeline model's refusals name times in it,
// so a reason reads like the window ("The clip would overlap V1 at 00:00:04:12").
#include <string>

#include "CoreMediaPlus/Rational.h"

namespace CoreMediaPlus {

/// "HH:MM:SS:FF" of a time at a frame rate (`frameRate` any positive rate; pass 29.97 as 30000/1001). Hours
/// are not wrapped. Negative and invalid times, and an invalid or non-positive rate, give "00:00:00:00".
std::string frameTimecode(const Rational& time, const Rational& frameRate);

}  // namespace CoreMediaPlus
