/*
 * Composes one program frame with a single clip's look removed. pictureAt takes the playback
 * records on the calling executor, passes them through withoutLookOf, moves to its worker to build
 * the composition and read the frame, and returns to the main executor with the result. The
 * player's own records are left unchanged, because withoutLookOf copies each track it alters.
 */
#include "OrvantaAPI/Playback/BeforePicture.h"

#include <algorithm>
#include <exception>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Media/CompositionFrameReader.h"
#include "RenderEngine/CompositionBuilder.h"

namespace OrvantaAPI {

using Builder = RenderEngine::CompositionBuilder;

PlaybackBuildRecords withoutLookOf(const PlaybackBuildRecords& records, const Platform::Core::Uuid& clipID,
                                   const std::shared_ptr<const EffectsEngine::EffectStack>& clipStack) {
    // This copies the list of tracks, but its pointers still lead to the tracks of the original
    // records, so a track must be cloned before it is edited.
    PlaybackBuildRecords result = records;
    for (auto& track : result.videoTracks) {
        const auto touched = [&](const Builder::ClipBuildData& clip) {
            if (clip.clipID == clipID) return true;
            // The null check matters: without it, a clip that has no stack would match each
            // enclosing entry whose stack is null.
            for (const auto& enclosing : clip.enclosingEffects)
                if (clipStack && enclosing.stack == clipStack) return true;
            return false;
        };
        // Tracks the clip does not appear in stay shared instead of being copied.
        if (std::ranges::none_of(track->clips, touched)) continue;
        auto copy = std::make_shared<Builder::TrackBuildData>(*track);
        for (auto& clip : copy->clips) {
            if (clip.clipID == clipID) {
                clip.effectStack = nullptr;
                clip.grade = nullptr;
            }
            for (auto& enclosing : clip.enclosingEffects)
                if (clipStack && enclosing.stack == clipStack) enclosing.stack = nullptr;
        }
        track = std::move(copy);
    }
    return result;
}

Platform::Core::Task<std::optional<Platform::Media::VideoFrame>> BeforePicture::pictureAt(
    Platform::Core::Uuid clipID, CoreMediaPlus::Rational time) {
    const auto self = shared_from_this();  // kept until the request ends, on the main executor
    const auto engine = engine_.lock();
    if (!engine) co_return std::nullopt;
    PlaybackBuildRecords records =
        withoutLookOf(engine->playbackBuildRecords(), clipID, engine->effectStacks().existingStack(clipID));
    const auto builder = engine->sharedCompositionBuilder();
    std::optional<Platform::Media::VideoFrame> picture;
    // The engine is read only before this switch; the worker uses just the records and the
    // builder.
    co_await Platform::Core::resumeOn(worker_);
    try {
        auto built = co_await builder->buildComposition(std::move(records.videoTracks), {}, records.renderSize,
                                                        records.frameDuration, nullptr, Builder::Purpose::playback);
        // The awaited build may resume on another thread, so the frame is read only after
        // returning to the worker.
        if (!worker_.isCurrent()) co_await Platform::Core::resumeOn(worker_);
        Platform::Media::CompositionFrameReader reader(built.composition, built.videoComposition);
        auto frame = reader.frameAt(time.mediaTime());
        if (!frame.isEmpty()) picture = std::move(frame);
    } catch (const std::exception&) {
        picture.reset();  // the comparison then shows the program picture on both sides
    }
    // Placed after the handler because co_await is not allowed inside a catch block, and because
    // success and failure must both end on the main executor.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    co_return picture;
}

}  // namespace OrvantaAPI
