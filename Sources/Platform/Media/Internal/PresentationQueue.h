#pragma once
// Internal to Platform/Media: the decoded frames a player holds in play order (descending times when
// playing backwards), and the choice of the one to show at each moment: a restart's first frame at once,
// otherwise the latest frame whose interval has begun in play direction. Frames passed over without
// being shown count as dropped, and so does a frame whose interval is already over when it could be shown
// (playing forward: a late frame is dropped, never shown late). The front frame is the one on screen.
// Guarded by the player's lock.

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Media/Internal/PlaybackTimeline.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/PlaybackStatistics.h"
#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/VideoOutput.h"

namespace Platform::Media::Internal {

/// A decoded frame, with copies converted to the layouts the item's outputs want and the pictures their makers
/// made of it.
struct QueuedFrame {
    VideoFrame frame;
    std::vector<std::pair<PixelFormat, VideoFrame>> conversions;
    std::vector<std::pair<std::shared_ptr<const PictureMaker>, VideoFrame>> pictures;
    std::int64_t time = 0;      ///< nanoseconds
    std::int64_t duration = 1;  ///< nanoseconds, at least 1
    bool immediate = false;     ///< the first frame of a restart: shown at once
    std::uint64_t seekID = 0;   ///< the seek whose frame this is; 0 for none
    bool presented = false;

    /// The copy in `format` (the frame itself when it has that layout or none is asked for); the frame
    /// itself when no such copy was made.
    const VideoFrame& in(std::optional<PixelFormat> format) const;
    /// The picture `maker` made of the frame, if it made one.
    std::optional<VideoFrame> pictureBy(const std::shared_ptr<const PictureMaker>& maker) const;
};

class PresentationQueue {
public:
    std::size_t size() const { return frames_.size(); }
    void push(QueuedFrame frame) { frames_.push_back(std::move(frame)); }
    /// Drops every frame (a restart); the frame on screen stays known.
    void clear() { frames_.clear(); }
    /// A new item: nothing is on screen.
    void reset();

    /// The frame to hand to the outputs now, if another than the one on screen is due, with
    /// `presented` set; `statistics` counts it. With `dropOverdue`, a frame (other than a restart's first) whose
    /// interval is over is dropped instead.
    std::optional<QueuedFrame> takeDue(const PlaybackTimeline& timeline, bool reverse, bool dropOverdue,
                                       std::int64_t now, PlaybackStatistics& statistics);
    /// The clock time at which the next frame becomes due; nothing while time holds or no frame waits.
    std::optional<std::int64_t> nextDue(const PlaybackTimeline& timeline, bool reverse) const;

private:
    QueuedFrame present(QueuedFrame& frame, const PlaybackTimeline& timeline, bool reverse, std::int64_t now,
                        PlaybackStatistics& statistics);
    static std::int64_t beginsAt(const QueuedFrame& frame, bool reverse) {
        return reverse ? frame.time + frame.duration : frame.time;
    }

    std::deque<QueuedFrame> frames_;
    std::optional<std::int64_t> onScreenTime_;
};

}  // namespace Platform::Media::Internal
