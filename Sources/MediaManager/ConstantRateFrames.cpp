/*
 * Turns timed frames into a steady run of sink calls, one per slot. One frame is held back,
 * because how often it repeats is known only when the next arrives or finish is called. At 10 fps
 * with the end at 0.5 s, frames at 0, 0.12 and 0.31 s land in slots 0, 1 and 3 and are passed 1, 2
 * and 2 times.
 */
#include "MediaManager/ConstantRateFrames.h"

#include <algorithm>
#include <limits>

#include "Platform/Core/IntegerMath.h"

namespace MediaManager {

using Platform::Core::Int128;
using Platform::Core::MediaTime;

namespace {

// round(time × rate): zero for a time before zero, `ceiling` for one past it.
std::int64_t roundedSlot(const MediaTime& time, Platform::Media::FrameRate rate, std::int64_t ceiling) {
    if (!time.isNumeric() || time.timescale <= 0) return 0;
    // 128 bits keep the products from overflowing. At 30/1, 0.05 s gives 1.5 and so slot 2.
    const Int128 slot = Platform::Core::divideRoundingHalfAwayFromZero(
        static_cast<Int128>(time.value) * rate.numerator, static_cast<Int128>(time.timescale) * rate.denominator);
    return static_cast<std::int64_t>(std::clamp<Int128>(slot, 0, ceiling));
}

}  // namespace

ConstantRateFrames::ConstantRateFrames(Platform::Media::FrameRate rate, const MediaTime& end, Sink sink)
    : rate_(rate),
      sink_(std::move(sink)),
      endSlot_(roundedSlot(end, rate, std::numeric_limits<std::int64_t>::max() - 1)) {}

std::int64_t ConstantRateFrames::slotOf(const MediaTime& time) const {
    // A frame without a time comes a slot after the one held.
    return time.isNumeric() ? roundedSlot(time, rate_, endSlot_) : nextSlot_ + (held_ ? 1 : 0);
}

// With nothing held, nextSlot_ stays put, so a first frame landing in slot 3 also fills slots 0 to
// 2.
void ConstantRateFrames::passHeldUpTo(std::int64_t slot) {
    for (; held_ && nextSlot_ < slot; ++nextSlot_) sink_(*held_);
}

void ConstantRateFrames::add(Platform::Media::VideoFrame frame) {
    passHeldUpTo(slotOf(frame.time));
    held_ = std::move(frame);
}

// Call once, after the last add: the frame stays held, and a second call would pass it again.
void ConstantRateFrames::finish() { passHeldUpTo(std::max(endSlot_, nextSlot_ + 1)); }

}  // namespace MediaManager
