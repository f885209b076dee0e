#pragma once
// ConstantRateFrames: lays the frames of a variable-rate source on a constant rate, as a timeline shows them: each
// frame in the slot its time rounds to, held over the slots up to the next frame's, the last one to the end of its
// track. A proxy written this way shows at every time what its source shows, and lasts as long.

#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/FrameRate.h"
#include "Platform/Media/VideoFrame.h"

namespace MediaManager {

class ConstantRateFrames {
public:
    using Sink = std::function<void(const Platform::Media::VideoFrame&)>;

    /// Frames go to `sink` at `rate` (known), slot k standing for the time k / rate from zero, up to `end` (numeric):
    /// the end of the track, before which a frame stamped later (a damaged file) is shown.
    ConstantRateFrames(Platform::Media::FrameRate rate, const Platform::Core::MediaTime& end, Sink sink);

    /// Passes on the frame before `frame` for every slot up to `frame`'s, then holds `frame`. A frame that lands in
    /// the slot of the one before replaces it; one without a time takes the slot after it.
    void add(Platform::Media::VideoFrame frame);
    /// Passes on the held frame up to the end (at least once).
    void finish();

private:
    std::int64_t slotOf(const Platform::Core::MediaTime& time) const;
    void passHeldUpTo(std::int64_t slot);

    Platform::Media::FrameRate rate_;
    Sink sink_;
    std::int64_t endSlot_ = 0;
    std::optional<Platform::Media::VideoFrame> held_;
    std::int64_t nextSlot_ = 0;
};

}  // namespace MediaManager
