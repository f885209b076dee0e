#pragma once
// BeforePicture: the program picture as it would be without one clip's own effects and colour grade — the
// "Before" side of a before/after comparison. It is built from the program player's records of the moment,
// the clip's effects and grade left out (also where the clip is a compound clip whose nested clips show
// through it), and composed at one time off the main executor by a worker of its own.
//
// Made and asked on the main executor; a picture asked for while another is being made waits for it.
// Owned through a shared_ptr: a request keeps the maker alive until it ends, back on the main executor.
#include <memory>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/VideoFrame.h"

namespace EffectsEngine {
class EffectStack;
}

namespace OrvantaAPI {

class OrvantaEngine;
struct PlaybackBuildRecords;

/// `records` with the clip's own effects and grade left out of its clip records, and its effects out of the
/// nested clips shown through it (`clipStack`: its effect stack, null when it has none).
PlaybackBuildRecords withoutLookOf(const PlaybackBuildRecords& records, const Platform::Core::Uuid& clipID,
                                   const std::shared_ptr<const EffectsEngine::EffectStack>& clipStack);

class BeforePicture : public std::enable_shared_from_this<BeforePicture> {
public:
    explicit BeforePicture(std::weak_ptr<OrvantaEngine> engine) : engine_(std::move(engine)) {}

    /// The program picture at `time` without `clipID`'s effects and grade; nothing when the engine is gone,
    /// the timeline shows no picture there, or composing failed.
    Platform::Core::Task<std::optional<Platform::Media::VideoFrame>> pictureAt(Platform::Core::Uuid clipID,
                                                                               CoreMediaPlus::Rational time);

private:
    std::weak_ptr<OrvantaEngine> engine_;
    Platform::Core::ThreadPool worker_{1};
};

}  // namespace OrvantaAPI
