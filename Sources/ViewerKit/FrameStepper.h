#pragma once
// FrameStepper: frame arithmetic on exact Rational times at a Rational frame rate in frames per second
// (29.97 is 30000/1001). A rate of zero makes every result the invalid time (or frame 0).

#include <cstdint>

#include "CoreMediaPlus/Rational.h"

namespace ViewerKit {

struct FrameStepper {
    /// `time` plus `frames` frame durations; no bound, so negative counts may go below zero.
    CoreMediaPlus::Rational stepForward(std::int64_t frames, const CoreMediaPlus::Rational& frameRate,
                                        const CoreMediaPlus::Rational& time) const;
    /// `time` minus `frames` frame durations, clamped at zero (0/1).
    CoreMediaPlus::Rational stepBackward(std::int64_t frames, const CoreMediaPlus::Rational& frameRate,
                                         const CoreMediaPlus::Rational& time) const;
    /// The start of the frame holding `time` (the frame number truncates toward zero).
    CoreMediaPlus::Rational snapToFrame(const CoreMediaPlus::Rational& time,
                                        const CoreMediaPlus::Rational& frameRate) const;
    CoreMediaPlus::Rational timeForFrame(std::int64_t frame, const CoreMediaPlus::Rational& frameRate) const;
    std::int64_t frameForTime(const CoreMediaPlus::Rational& time, const CoreMediaPlus::Rational& frameRate) const;
};

}  // namespace ViewerKit
