#pragma once
// The cache key of a composed frame: the frame a VideoComposition of the composition builder shows at one
// composition time, keyed under the nil clip id with that time and the hash of its whole render plan — for
// each layer the media file and track it reads, the source time, the clip's effects with their values at
// the clip's time, opacity and blend mode; the transitions with their progress; the render size and the
// compositor's output setup. Equal keys mean equal pixels, so the player may show a cached frame for it.
//
// The key also names the state of every effect stack it read (the revision of the snapshot hashed): a stack
// that changes while a frame is composed makes the key taken before differ from the one taken after, so a
// frame is kept only when both agree (see PlaybackFrameReuse, BackgroundRenderer) and a frame composed for
// an earlier parameter value can never be found under a later state's key, not even when the values come
// back to where they were.
//
// Nothing for a time no instruction covers, for an instruction of another compositor, and for a frame with
// a look the key cannot name (a colour-graded layer): such frames are always composed afresh.
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"
#include "RenderEngine/FrameHash.h"
#include "RenderEngine/HDRConfiguration.h"

namespace RenderEngine {

std::optional<FrameHash> composedFrameKey(const Platform::Media::Composition& composition,
                                          const Platform::Media::VideoComposition& videoComposition,
                                          const HDRConfiguration& compositorConfiguration,
                                          const CoreMediaPlus::Rational& compositionTime);

}  // namespace RenderEngine
