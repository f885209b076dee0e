#pragma once
// VideoComposition: how a composition's video becomes pictures: the render size, the frame duration
// (the grid of composition times at which frames are composed), the instructions that cover the
// composition's spans, and the compositor that composes each frame.
//
// Without a video composition a player shows, at each time, the frame of the last-added video track that
// has a segment there, at its natural size.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Core/ChunkedVector.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/VideoCompositor.h"

namespace Platform::Media {

struct VideoComposition {
    int renderWidth = 0;
    int renderHeight = 0;
    Core::MediaTime frameDuration{1, 30};
    /// In time order, not overlapping; time no instruction covers is composed as a black frame. In shared chunks:
    /// a build after an edit shares the instructions clear of the edit with the build before.
    Core::ChunkedVector<std::shared_ptr<const VideoCompositionInstruction>> instructions;
    /// Makes the compositor; every player item (and every exporter) makes its own, so a compositor is
    /// never called from two threads at once. Empty: each frame is that of the instruction's first
    /// required track that has one, unchanged.
    std::function<std::shared_ptr<VideoCompositor>()> makeCompositor;
    /// Frames composed ahead of time (a cache filled in the background): asked for each time before its
    /// source frames are decoded; a frame it answers is shown as the composed frame. Empty: every frame is
    /// composed. Called from the thread that composes; must be thread-safe.
    std::function<std::optional<VideoFrame>(const Composition&, const VideoComposition&, const Core::MediaTime&)>
        precomposedFrame;
    /// Told of each frame the compositor composed, with its time (not of those `precomposedFrame` answered):
    /// a later item with the same content at that time may answer it at once. It may put in the frame's place a
    /// frame of the very same picture over pixels kept already (an equal frame composed before), so that equal
    /// frames queued one after another hold their pixels once. Empty: nothing is told.
    /// Called from the thread that composes; must be thread-safe.
    std::function<void(const Composition&, const VideoComposition&, const Core::MediaTime&, VideoFrame&)> composedFrame;

    /// The instruction whose range holds `time`, or null.
    std::shared_ptr<const VideoCompositionInstruction> instructionAt(const Core::MediaTime& time) const;
};

}  // namespace Platform::Media
