#pragma once
// RenderConfigAPI: the engine's render-configuration settings — the HDR output configuration the viewers
// read when they set up (and its three presets), the default scope configuration, the frame cache with the
// background pre-renderer that fills it, and the optional shader cache.
//
// The frame cache keeps at most 120 composed frames within a byte budget, a setting (`frameCacheBytes`, 128 MiB
// unless the editor is told otherwise; never more than an eighth of the machine's memory, or 384 MiB when that is
// less, nor more than 1 GiB): the frames around the playhead and those just played, not a fixed number of them
// whatever their size. `wireBackgroundRenderer` joins it to playback:
// the composition builder's player items show a frame the cache holds instead of composing it, and the
// pre-renderer follows the transport's playhead and its player, rendering the frames of the playing
// composition (a window of at most 10 behind and 30 ahead of the playhead, on the composition's frame grid,
// shrunk to what the budget holds at the composition's size: 3 ahead for 1 behind) on a low-priority thread
// of its own, taking a frame the program player composed last (its kept frames) instead of composing it again. Frames
// are keyed by everything that decides their pixels (ComposedFrameKey), so edits never show a stale frame and a rebuilt
// composition reuses the frames that did not change. The pre-renderer stays idle until `startBackgroundRendering`.
//
// Main executor only (the pre-renderer's own thread touches only the snapshot of the playing composition).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"
#include "RenderEngine/BackgroundRenderer.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/FrameCache.h"
#include "RenderEngine/HDRConfiguration.h"
#include "RenderEngine/Scopes/ScopeConfiguration.h"
#include "RenderEngine/ShaderCache.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

class RenderConfigAPI {
public:
    static constexpr std::int64_t frameCacheEntries = 120;
    static constexpr std::int64_t framesAhead = 30;
    static constexpr std::int64_t framesBehind = 10;
    /// 15 frames of 1080p in 8-bit BGRA (10 ahead of the playhead, 4 behind), 36 of 720p, the whole window at 540p.
    static constexpr std::int64_t defaultFrameCacheBytes = std::int64_t{128} << 20;

    /// The cache (120 frames within `frameCacheBytes`, held to what the machine's memory allows) and an idle
    /// pre-renderer over it (1/30 s until wired); no shader cache.
    explicit RenderConfigAPI(std::int64_t frameCacheBytes = defaultFrameCacheBytes);
    RenderConfigAPI(std::shared_ptr<RenderEngine::FrameCache> frameCache,
                    std::unique_ptr<RenderEngine::BackgroundRenderer> backgroundRenderer,
                    std::shared_ptr<RenderEngine::ShaderCache> shaderCache);
    ~RenderConfigAPI();
    RenderConfigAPI(const RenderConfigAPI&) = delete;
    RenderConfigAPI& operator=(const RenderConfigAPI&) = delete;

    // Frame cache and background rendering.
    void startBackgroundRendering();
    void stopBackgroundRendering();
    void updatePlayheadPosition(const CoreMediaPlus::Rational& time);
    void clearFrameCache();
    RenderEngine::CacheStatistics frameCacheStatistics() const;
    std::int64_t frameCacheEntryCount() const { return frameCacheStatistics().currentEntries; }
    void clearShaderCache();
    const std::shared_ptr<RenderEngine::FrameCache>& frameCache() const { return frameCache_; }
    RenderEngine::BackgroundRenderer& backgroundRenderer() const { return *backgroundRenderer_; }

    /// Joins the cache to playback (see above); a second call replaces the first's subscriptions. `builder`
    /// and `transport` must outlive this facade or the next call.
    void wireBackgroundRenderer(ViewerKit::TransportController& transport, RenderEngine::CompositionBuilder& builder);

    // Scopes.
    /// The same for every type: 256 × 256 images, brightness 1, graticule, 256 parade columns, a 256
    /// vectorscope, no skin-tone line.
    static RenderEngine::ScopeConfiguration createScopeConfiguration(RenderEngine::ScopeType type);
    static std::vector<RenderEngine::ScopeType> availableScopeTypes();

    // HDR output.
    static RenderEngine::HDRConfiguration sdrConfiguration() { return RenderEngine::HDRConfiguration::sdrDefault(); }
    static RenderEngine::HDRConfiguration hdrPQConfiguration(double edrHeadroom) {
        return RenderEngine::HDRConfiguration::hdrPQ(edrHeadroom);
    }
    static RenderEngine::HDRConfiguration hdrHLGConfiguration(double edrHeadroom) {
        return RenderEngine::HDRConfiguration::hdrHLG(edrHeadroom);
    }
    /// What the viewers read when they set up; writing it changes nothing else.
    const RenderEngine::HDRConfiguration& currentHDRConfiguration() const { return hdrConfiguration_; }
    void setCurrentHDRConfiguration(const RenderEngine::HDRConfiguration& configuration) {
        hdrConfiguration_ = configuration;
    }

    /// What the pre-renderer renders from: the playing composition (its video composition without the cache
    /// hook) and the compositor's output setup. Shared with the pre-renderer's thread.
    class PrerenderSource;

private:
    void followPlayer(ViewerKit::TransportController& transport, RenderEngine::CompositionBuilder& builder);
    /// The pre-render window for frames of `width` × `height` pixels of `bytesPerPixel`: the frames the cache's budget
    /// holds, at most the whole window.
    void fitWindow(int width, int height, int bytesPerPixel);

    RenderEngine::HDRConfiguration hdrConfiguration_ = RenderEngine::HDRConfiguration::sdrDefault();
    std::shared_ptr<RenderEngine::FrameCache> frameCache_;
    std::shared_ptr<RenderEngine::ShaderCache> shaderCache_;
    std::shared_ptr<PrerenderSource> source_;
    std::vector<Platform::Core::ScopedConnection> connections_;
    std::unique_ptr<RenderEngine::BackgroundRenderer> backgroundRenderer_;  // last: its thread stops first
};

}  // namespace OrvantaAPI
