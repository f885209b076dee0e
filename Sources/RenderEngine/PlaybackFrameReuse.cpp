#include "RenderEngine/PlaybackFrameReuse.h"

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

}  // namespace

std::shared_ptr<FrameCache> makeRecentPlaybackFrames() {
    return std::make_shared<FrameCache>(recentFrameCount, recentFrameBytes);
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
        if (!key) return std::optional<VideoFrame>();
        if (auto frame = composedFrameIn(precomposed.get(), *key)) return frame;
        return composedFrameIn(recent.get(), *key);
    };
    if (recent)
        kept->composedFrame = [recent, keyAt](const Platform::Media::Composition& composition,
                                              const Platform::Media::VideoComposition& videoComposition,
                                              const Platform::Core::MediaTime& time, const VideoFrame& frame) {
            if (const auto key = keyAt(composition, videoComposition, time)) recent->store(frame, *key);
        };
    return kept;
}

}  // namespace RenderEngine
