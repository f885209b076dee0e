#pragma once
// VideoOutput: where a viewer takes the pictures a player shows. Attach an output to a PlayerItem (one
// output may be attached to several items, an item may have several outputs); while a player plays
// that item it puts every frame it presents into the output's latest-frame slot, at the moment the frame
// is due on the player's clock. A seek, also while paused, delivers the frame at the sought time.
//
// A viewer polls from its display timer: `itemTime(hostTime)` tells which item time is on screen at a
// host time, `hasNewFrame` whether the slot changed since the last copy, `copyFrame` takes the frame.
//
// A viewer may also hand the output a picture maker (for instance: the frame scaled to the size it is drawn at).
// A player then makes each frame's picture where it makes the frame, on its own threads and ahead of the frame's
// time, and delivers it with the frame, so the viewer only draws it when it is due.
//
// Thread-safe: the player writes from its presentation thread, viewers read from theirs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {

struct VideoOutputSettings {
    /// The layout frames are delivered in; nothing keeps the player's (as decoded, or the compositor's).
    std::optional<PixelFormat> pixelFormat{};
};

/// How an item's time advances on a player's clock: item time = anchor item time + rate × (clock −
/// anchor clock time). What a player hands its outputs whenever its rate or time jumps.
struct PlaybackTimebase {
    std::shared_ptr<const PlaybackClock> clock;
    std::int64_t anchorClockTime = 0;  ///< nanoseconds on `clock`
    Core::MediaTime anchorItemTime;    ///< invalid until the player has an item
    double rate = 0;

    /// The item time at `clockTime`: the anchor itself at rate 0.
    Core::MediaTime itemTimeAt(std::int64_t clockTime) const;
};

/// Makes the picture a viewer draws of a frame; may throw (the frame then comes without a picture). Called on a
/// player's threads, possibly on several at once.
using PictureMaker = std::function<VideoFrame(const VideoFrame&)>;

class VideoOutput {
public:
    explicit VideoOutput(VideoOutputSettings settings = {}) : settings_(settings) {}
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    const VideoOutputSettings& settings() const { return settings_; }

    /// The item time the feeding player shows at `hostTime` (a steady_clock instant); invalid before any
    /// player has fed this output.
    Core::MediaTime itemTime(std::chrono::steady_clock::time_point hostTime) const;
    Core::MediaTime itemTimeNow() const { return itemTime(std::chrono::steady_clock::now()); }

    /// True when the slot holds a frame not yet taken by `copyFrame`. The item time is the time the
    /// caller draws for; the slot always holds the frame for the player's present time.
    bool hasNewFrame(const Core::MediaTime& itemTime) const;
    /// The slot's frame (marking it taken), or nothing before the first frame. `displayTime`, when
    /// given, receives the frame's item time.
    /// `picture`, when given, receives the picture made of the frame by the output's maker at the time (nothing
    /// when it had none, or another one then).
    std::optional<VideoFrame> copyFrame(const Core::MediaTime& itemTime, Core::MediaTime* displayTime = nullptr,
                                        std::optional<VideoFrame>* picture = nullptr);
    /// The slot's frame without marking it taken.
    std::optional<VideoFrame> latestFrame() const;
    /// Counts the frames delivered so far; lets a caller tell deliveries apart.
    std::uint64_t deliveredFrameCount() const;

    /// The maker of the pictures delivered from now on (null: none); frames made before keep the pictures of the
    /// maker they were made with, and those of another maker are not delivered.
    void setPictureMaker(std::shared_ptr<const PictureMaker> maker);
    std::shared_ptr<const PictureMaker> pictureMaker() const;

    // Used by the player. `maker` is the maker `picture` was made with.
    void deliverFrame(const VideoFrame& frame, const std::shared_ptr<const PictureMaker>& maker = nullptr,
                      const std::optional<VideoFrame>& picture = std::nullopt);
    void setTimebase(const PlaybackTimebase& timebase);

private:
    const VideoOutputSettings settings_;
    mutable std::mutex mutex_;
    std::optional<VideoFrame> slot_;
    std::optional<VideoFrame> slotPicture_;
    std::shared_ptr<const PictureMaker> maker_;
    std::uint64_t delivered_ = 0;
    std::uint64_t taken_ = 0;
    PlaybackTimebase timebase_;
};

}  // namespace Platform::Media
