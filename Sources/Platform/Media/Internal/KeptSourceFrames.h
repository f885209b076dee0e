#pragma once
// Internal to Platform/Media: the decoded source frames a composition source used for the first frames it
// composed after its latest jump, by frame index and track. A paused player composes the frame at the
// playhead and the few after it; an effect edit then has it compose the same frames again (the composition is
// the same, its effects are read live), and these answer without the decoders, which have moved on past the
// playhead and would decode again from the key frame before it. Composing on past those first frames (playing)
// lets them all go, so playback keeps no decoded frames beyond the decoders' own.
//
// One source's, used by the thread composing for it.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media::Internal {

class KeptSourceFrames {
public:
    /// Keeps the frames of `framesAfterJump` frame indices from each jump on; 0 keeps none.
    explicit KeptSourceFrames(std::int64_t framesAfterJump) : framesAfterJump_(framesAfterJump) {}

    /// A jump to frame `index`: what was kept for the frames from `index` on that are kept after it stays.
    void jumpTo(std::int64_t index);
    /// Frame `index` is being composed: one past those kept after the jump lets everything go.
    void composing(std::int64_t index);
    /// The frame of `track` used for frame `index`, when it is kept.
    std::optional<VideoFrame> find(std::int64_t index, CompositionTrackID track) const;
    /// Keeps `frame`, used for `track` in frame `index`, when that frame is among those kept after the jump.
    void keep(std::int64_t index, CompositionTrackID track, const VideoFrame& frame);

private:
    bool keeps(std::int64_t index) const { return index >= jump_ && index - jump_ < framesAfterJump_; }

    const std::int64_t framesAfterJump_;
    std::int64_t jump_ = 0;
    std::map<std::pair<std::int64_t, CompositionTrackID>, VideoFrame> frames_;
};

}  // namespace Platform::Media::Internal
