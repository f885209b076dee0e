#include "RenderEngine/PlaybackFrameReuse.h"

#include <utility>

#include "Platform/Core/IdleReserves.h"
#include "RenderEngine/ComposedFrameKey.h"
#include "RenderEngine/FrameCache.h"

namespace RenderEngine {

using Platform::Media::VideoFrame;

namespace {

constexpr std::int64_t recentFrameCount = 10;
constexpr std::int64_t recentFrameBytes = std::int64_t{160} << 20;

std::optional<VideoFrame> composedFrameIn(FrameCache* cache, const FrameHash& key) {
    if (!cache) return std::nullopt;
    const std::optional<CachedFrame> frame = cache->hit(key);
    const auto* composed = frame ? std::get_if<VideoFrame>(&*frame) : nullptr;
    return composed ? std::optional(*composed) : std::nullopt;
}

// The kept frames, handed back once no player has stored or hit one for a while: a paused, idle editor keeps
// only the frames still on screen or queued (the picture after an edit at the playhead is among them); the
// frames of earlier seeks and items, each a composed 1080p frame of 8 MB, go.
struct RecentPlaybackFrames final : Platform::Core::IdleReserve {
    FrameCache frames{recentFrameCount, recentFrameBytes};

    RecentPlaybackFrames() { Platform::Core::IdleReserves::shared().add(*this); }
    ~RecentPlaybackFrames() { Platform::Core::IdleReserves::shared().remove(*this); }

    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        if (frames.lastUse() >= unusedSince) return 0;
        return static_cast<std::size_t>(frames.dropUnshared());
    }
};

// The key the composing thread took for its frame before composing it: the player asks `precomposedFrame`
// and, on a miss, composes and tells `composedFrame`, both on that thread.
struct KeyBeforeComposing {
    const Platform::Media::Composition* composition = nullptr;
    Platform::Core::MediaTime time;
    std::optional<FrameHash> key;
};
thread_local KeyBeforeComposing keyBeforeComposing;

}  // namespace

std::shared_ptr<FrameCache> makeRecentPlaybackFrames() {
    auto holder = std::make_shared<RecentPlaybackFrames>();
    return std::shared_ptr<FrameCache>(holder, &holder->frames);
}

std::shared_ptr<Platform::Media::VideoComposition> withKeptFrames(const Platform::Media::VideoComposition& video,
                                                                  std::shared_ptr<FrameCache> precomposed,
                                                                  std::shared_ptr<FrameCache> recent,
                                                                  const HDRConfiguration& configuration) {
    auto kept = std::make_shared<Platform::Media::VideoComposition>(video);
    const auto keyAt = [configuration](const Platform::Media::Composition& composition,
                                       const Platform::Media::VideoComposition& videoComposition,
                                       const Platform::Core::MediaTime& time) {
        return composedFrameKey(composition, videoComposition, configuration,
                                CoreMediaPlus::Rational(time.value, time.timescale));
    };
    kept->precomposedFrame = [precomposed, recent, keyAt](const Platform::Media::Composition& composition,
                                                          const Platform::Media::VideoComposition& videoComposition,
                                                          const Platform::Core::MediaTime& time) {
        const auto key = keyAt(composition, videoComposition, time);
        keyBeforeComposing = {&composition, time, key};
        if (!key) return std::optional<VideoFrame>();
        if (auto frame = composedFrameIn(precomposed.get(), *key)) return frame;
        return composedFrameIn(recent.get(), *key);
    };
    if (recent)
        kept->composedFrame = [recent, keyAt](const Platform::Media::Composition& composition,
                                              const Platform::Media::VideoComposition& videoComposition,
                                              const Platform::Core::MediaTime& time, VideoFrame& frame) {
            const KeyBeforeComposing before = std::exchange(keyBeforeComposing, {});
            if (before.composition != &composition || !(before.time == time) || !before.key) return;
            if (!(keyAt(composition, videoComposition, time) == before.key)) return;
            // The frame as kept: over the pixels of an equal frame kept before, when there is one.
            const CachedFrame kept = recent->store(frame, *before.key);
            if (const auto* video = std::get_if<VideoFrame>(&kept)) frame = *video;
        };
    return kept;
}

}  // namespace RenderEngine
