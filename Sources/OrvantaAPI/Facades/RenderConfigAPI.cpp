/*
 * Joins the frame cache, the background pre-renderer and the program player. When the player
 * changes, a snapshot of its composition, output setup and frame grid is built on the main
 * executor and published through a mutex-guarded source. The pre-renderer calls back into that
 * source from its own thread, first for a frame's key and then for its pixels, while playhead
 * ticks tell it where to work. The pre-render window is refitted to the cache's byte budget with
 * each new snapshot.
 */
#include "OrvantaAPI/Facades/RenderConfigAPI.h"

#include <algorithm>

#include "Platform/Core/IntegerMath.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/SystemMemory.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Media/CompositionFrameReader.h"
#include "Platform/Media/Player.h"
#include "RenderEngine/ComposedFrameKey.h"

namespace OrvantaAPI {

using CoreMediaPlus::Rational;

// Hand-over point between the main executor, which replaces the snapshot, and the pre-renderer,
// which reads it. A published snapshot is const and is replaced whole, so a reader never sees the
// composition of one player with the frame grid of another.
class RenderConfigAPI::PrerenderSource {
public:
    struct Playing {
        std::shared_ptr<const Platform::Media::Composition> composition;
        std::shared_ptr<const Platform::Media::VideoComposition> videoComposition;
        RenderEngine::HDRConfiguration configuration;
        Rational frameDuration;
        /// The frames the program player composed last: the pre-renderer takes a frame from there rather than
        /// composing a second copy of it.
        std::shared_ptr<RenderEngine::FrameCache> composedByPlayer;
    };

    void set(std::shared_ptr<const Playing> playing) {
        std::lock_guard lock(mutex_);
        playing_ = std::move(playing);
    }
    // Returns a shared copy, so the lock is held only for the copy and the snapshot stays alive
    // for the reader even if set() replaces it meanwhile.
    std::shared_ptr<const Playing> get() const {
        std::lock_guard lock(mutex_);
        return playing_;
    }

    /// The start of the frame the player shows at `time`: frames sit on the composition's frame grid.
    static Rational frameStart(const Playing& playing, const Rational& time) {
        // At 1/30 s per frame, time 1/20 gives 3/2 frames, floored to index 1, so the start is
        // 1/30. Flooring also holds before zero: -1/60 gives -1/2, index -1 and start -1/30, where
        // truncation would give 0.
        const Rational frames = time / playing.frameDuration;
        if (!frames.isValid()) return Rational::invalid();
        const auto index = Platform::Core::divideFloor(frames.numerator(), frames.denominator());
        return playing.frameDuration * Rational(static_cast<std::int64_t>(index), 1);
    }

    std::optional<RenderEngine::FrameHash> key(const Rational& time) const {
        const auto playing = get();
        if (!playing) return std::nullopt;
        return keyIn(*playing, time);
    }

    // Takes the snapshot as an argument so that render() can key and compose from the same one;
    // calling key() there could pick up a newer snapshot halfway through.
    static std::optional<RenderEngine::FrameHash> keyIn(const Playing& playing, const Rational& time) {
        return RenderEngine::composedFrameKey(*playing.composition, *playing.videoComposition, playing.configuration,
                                              frameStart(playing, time));
    }

    // On the pre-renderer's thread only.
    std::optional<RenderEngine::CachedFrame> render(const Rational& time) {
        const auto playing = get();
        if (!playing) return std::nullopt;
        try {
            // The reader is kept from frame to frame and rebuilt only for a new snapshot. Because
            // readerOf_ owns the snapshot it is compared with, a new one cannot reuse its address
            // and be mistaken for it.
            if (playing != readerOf_) {
                // Cleared first: if building the reader throws, no snapshot matches readerOf_, and
                // the next call tries again rather than using the previous composition's reader.
                readerOf_ = nullptr;
                reader_ = std::make_unique<Platform::Media::CompositionFrameReader>(playing->composition,
                                                                                    playing->videoComposition);
                readerOf_ = playing;
            }
            // The lookup uses the same key as the cache, so a hit is this exact frame; a miss
            // falls through to composing it.
            if (playing->composedByPlayer)
                if (const auto key = keyIn(*playing, time))
                    if (auto composed = playing->composedByPlayer->hit(*key)) return composed;
            Platform::Media::VideoFrame frame = reader_->frameAt(frameStart(*playing, time).mediaTime());
            if (frame.isEmpty()) return std::nullopt;
            // Failures end here as an absent frame plus a log line, so standard exceptions do not
            // reach the pre-renderer's thread.
            return RenderEngine::CachedFrame(std::move(frame));
        } catch (const std::exception& error) {
            Platform::Core::Log::line("[RenderConfigAPI] ",
                                      std::string("Pre-rendering a frame failed: ") + error.what());
            return std::nullopt;
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Playing> playing_;
    // Not guarded by mutex_, unlike playing_: render() alone touches this and the reader, on one
    // thread.
    std::shared_ptr<const Playing> readerOf_;
    std::unique_ptr<Platform::Media::CompositionFrameReader> reader_;
};

// The requested budget is capped by what the machine's memory allows. The null renderer makes the
// other constructor build its own, and the null shader cache means there is none.
RenderConfigAPI::RenderConfigAPI(std::int64_t frameCacheBytes)
    : RenderConfigAPI(std::make_shared<RenderEngine::FrameCache>(
                          frameCacheEntries, std::min(frameCacheBytes, RenderEngine::FrameCache::defaultMaxBytesFor(
                                                                           Platform::Core::physicalMemoryBytes()))),
                      nullptr, nullptr) {}

// The default renderer is built from the member frameCache_, since the parameter of nearly the
// same name has been moved from by then. This relies on frameCache_ being declared before
// backgroundRenderer_.
RenderConfigAPI::RenderConfigAPI(std::shared_ptr<RenderEngine::FrameCache> frameCache,
                                 std::unique_ptr<RenderEngine::BackgroundRenderer> backgroundRenderer,
                                 std::shared_ptr<RenderEngine::ShaderCache> shaderCache)
    : frameCache_(std::move(frameCache)),
      shaderCache_(std::move(shaderCache)),
      source_(std::make_shared<PrerenderSource>()),
      backgroundRenderer_(backgroundRenderer ? std::move(backgroundRenderer)
                                             : std::make_unique<RenderEngine::BackgroundRenderer>(
                                                   frameCache_, Rational(1, 30), framesAhead, framesBehind)) {}

RenderConfigAPI::~RenderConfigAPI() = default;

void RenderConfigAPI::startBackgroundRendering() { backgroundRenderer_->start(); }
void RenderConfigAPI::stopBackgroundRendering() { backgroundRenderer_->stop(); }
void RenderConfigAPI::updatePlayheadPosition(const Rational& time) {
    backgroundRenderer_->updatePlayheadPosition(time);
}
void RenderConfigAPI::clearFrameCache() { frameCache_->clear(); }
RenderEngine::CacheStatistics RenderConfigAPI::frameCacheStatistics() const { return frameCache_->statistics(); }

void RenderConfigAPI::clearShaderCache() {
    if (shaderCache_) shaderCache_->clear();
}

void RenderConfigAPI::wireBackgroundRenderer(ViewerKit::TransportController& transport,
                                             RenderEngine::CompositionBuilder& builder) {
    // Old subscriptions go first, so a second call does not leave two sets of handlers driving the
    // same pre-renderer.
    connections_.clear();
    builder.playbackFrameCache = frameCache_;
    // Both callbacks share ownership of the source and do not capture the facade, because they are
    // called from the pre-renderer's side.
    backgroundRenderer_->setFrameHashForTime([source = source_](const Rational& time) { return source->key(time); });
    backgroundRenderer_->setRenderFrame([source = source_](const Rational& time) { return source->render(time); });
    // Takes up the player that is already there; the subscription below reports only later
    // changes.
    followPlayer(transport, builder);
    connections_.push_back(transport.changed().connect([this, &transport, &builder](auto property) {
        if (property == ViewerKit::TransportController::Property::currentPlayer) followPlayer(transport, builder);
    }));
    // Every playhead time: a pass starts only when none is in flight, so this costs a comparison per tick.
    connections_.push_back(transport.timePublisher().subscribe(
        [renderer = backgroundRenderer_.get()](const Rational& time) { renderer->updatePlayheadPosition(time); }));
}

void RenderConfigAPI::followPlayer(ViewerKit::TransportController& transport,
                                   RenderEngine::CompositionBuilder& builder) {
    const auto& target = transport.currentPlayer();
    const auto player = target ? target->mediaPlayer() : nullptr;
    const auto item = player ? player->currentItem() : nullptr;
    if (!item || !item->composition() || !item->videoComposition()) {
        // With no snapshot, key and render both answer with nothing, so the previous player's
        // composition is not rendered further.
        source_->set(nullptr);
        return;
    }
    auto playing = std::make_shared<PrerenderSource::Playing>();
    playing->composition = item->composition();
    // A private copy, so that clearing the two hooks leaves the player's own video composition
    // untouched.
    auto video = std::make_shared<Platform::Media::VideoComposition>(*item->videoComposition());
    video->precomposedFrame = nullptr;  // the pre-renderer composes; it never reads the cache it fills
    video->composedFrame = nullptr;     // nor fills the program player's own
    playing->videoComposition = std::move(video);
    playing->configuration = builder.compositorConfiguration;
    playing->composedByPlayer = builder.recentPlaybackFrames;
    const Platform::Core::MediaTime duration = playing->videoComposition->frameDuration;
    playing->frameDuration = Rational(duration.value, duration.timescale);
    // frameStart divides by this duration, so zero or a negative value is replaced by 1/30 s.
    if (!(playing->frameDuration > Rational())) playing->frameDuration = Rational(1, 30);
    backgroundRenderer_->setFrameDuration(playing->frameDuration);
    fitWindow(playing->videoComposition->renderWidth, playing->videoComposition->renderHeight,
              Platform::Imaging::bytesPerPixel(playing->configuration.outputPixelFormat()));
    // Published after the frame duration and window are set. It also has to follow every read of
    // `playing` above, as the pointer is moved from here.
    source_->set(std::move(playing));
    // Hands over the current time at once, since a paused transport may not send a tick for the
    // new player.
    backgroundRenderer_->updatePlayheadPosition(transport.currentTime());
}

// With a 128 MiB budget, a 3840 × 2160 frame of 4 bytes per pixel takes 33,177,600 bytes, so 4
// frames fit: 3 × 30 / 40 gives 2 ahead, 1 is left behind, and the playhead's own frame is the
// fourth. If not even one fits, the window is 0 and 0, the playhead frame alone.
void RenderConfigAPI::fitWindow(int width, int height, int bytesPerPixel) {
    constexpr std::int64_t wholeWindow = framesBehind + 1 + framesAhead;
    // Composed frames are in the compositor's output format: 8-bit BGRA, or half floats for HDR.
    const std::int64_t frameBytes = std::int64_t{std::max(width, 1)} * std::max(height, 1) * std::max(bytesPerPixel, 1);
    const std::int64_t frames = std::clamp<std::int64_t>(frameCache_->maxBytes() / frameBytes, 1, wholeWindow);
    // Rounds down, and the remainder goes behind, so ahead, behind and the playhead frame add up
    // to exactly `frames`.
    const std::int64_t ahead = (frames - 1) * framesAhead / (framesAhead + framesBehind);
    backgroundRenderer_->setWindow(ahead, frames - 1 - ahead);
}

RenderEngine::ScopeConfiguration RenderConfigAPI::createScopeConfiguration(RenderEngine::ScopeType) {
    RenderEngine::ScopeConfiguration configuration;
    configuration.outputWidth = 256;
    configuration.outputHeight = 256;
    configuration.brightness = 1.0f;
    configuration.showGraticule = true;
    configuration.paradeColumnCount = 256;
    configuration.vectorscopeSize = 256;
    configuration.showSkinToneLine = false;
    return configuration;
}

std::vector<RenderEngine::ScopeType> RenderConfigAPI::availableScopeTypes() {
    return {RenderEngine::allScopeTypes.begin(), RenderEngine::allScopeTypes.end()};
}

}  // namespace OrvantaAPI
