/*
 * Turns frame counts into times and back with rational arithmetic, without floating-point
 * rounding.
 */
#include "ViewerKit/FrameStepper.h"

namespace ViewerKit {

using CoreMediaPlus::Rational;

namespace {
Rational frameDuration(const Rational& frameRate) { return Rational(1, 1) / frameRate; }
}  // namespace

Rational FrameStepper::stepForward(std::int64_t frames, const Rational& frameRate, const Rational& time) const {
    return time + frameDuration(frameRate) * Rational(frames, 1);
}

Rational FrameStepper::stepBackward(std::int64_t frames, const Rational& frameRate, const Rational& time) const {
    const Rational target = time - frameDuration(frameRate) * Rational(frames, 1);
    // At 25 fps, one step back from 1/50 s gives -1/50 s, returned as zero.
    return target < Rational::zero() ? Rational::zero() : target;
}

Rational FrameStepper::snapToFrame(const Rational& time, const Rational& frameRate) const {
    return timeForFrame(frameForTime(time, frameRate), frameRate);
}

Rational FrameStepper::timeForFrame(std::int64_t frame, const Rational& frameRate) const {
    return Rational(frame, 1) / frameRate;
}

std::int64_t FrameStepper::frameForTime(const Rational& time, const Rational& frameRate) const {
    return time.frameNumber(frameRate);
}

}  // namespace ViewerKit
