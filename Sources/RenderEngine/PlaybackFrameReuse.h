#pragma once
// Composed frames a player item shows instead of composing them: those the pre-renderer made ahead
// (`precomposed`), and those the program player composed last (`recent`): after an edit, the item built
// for it finds there the frame of every time whose render plan the edit left alone (see ComposedFrameKey),
// the playhead's above all, so the picture follows the edit without composing it again.
#include <cstdint>
#include <memory>

#include "Platform/Media/VideoComposition.h"
#include "RenderEngine/HDRConfiguration.h"

namespace RenderEngine {

class FrameCache;

/// More frames than a player composes ahead of the one on screen (8), in at most 160 MiB.
std::shared_ptr<FrameCache> makeRecentPlaybackFrames();

/// `video` answering its frames from `precomposed`, then `recent`, and keeping in `recent` each frame it
/// composes, under the key of its time taken before it was composed, and only when the key after is the
/// same (an effect edited while the frame was composed leaves it out). Either cache may be null.
std::shared_ptr<Platform::Media::VideoComposition> withKeptFrames(const Platform::Media::VideoComposition& video,
                                                                  std::shared_ptr<FrameCache> precomposed,
                                                                  std::shared_ptr<FrameCache> recent,
                                                                  const HDRConfiguration& configuration);

}  // namespace RenderEngine
