#pragma once
// RenderConfigAPI: the engine's render-configuration settings — the HDR output configuration the
// viewers read when they set up (and its three presets), the default scope configuration, and the
// controls of the frame cache and its background pre-renderer.
//
// There is no frame cache yet: the cache controls answer as an empty cache does (no entries, zero
// statistics) and the pre-renderer controls change nothing; what plays is always rendered afresh.
//
// Main executor only.
#include <cstdint>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "RenderEngine/HDRConfiguration.h"
#include "RenderEngine/Scopes/ScopeConfiguration.h"

namespace OrvantaAPI {

class RenderConfigAPI {
public:
    /// What the frame cache reports: counts since it was made (clearing keeps them).
    struct CacheStatistics {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t evictions = 0;
        std::int64_t currentEntries = 0;
        std::int64_t maxEntries = 0;
        friend bool operator==(const CacheStatistics&, const CacheStatistics&) = default;
    };

    RenderConfigAPI() = default;
    RenderConfigAPI(const RenderConfigAPI&) = delete;
    RenderConfigAPI& operator=(const RenderConfigAPI&) = delete;

    // Frame cache and background rendering.
    void startBackgroundRendering() {}
    void stopBackgroundRendering() {}
    void updatePlayheadPosition(const CoreMediaPlus::Rational&) {}
    void clearFrameCache() {}
    CacheStatistics frameCacheStatistics() const { return {}; }
    std::int64_t frameCacheEntryCount() const { return frameCacheStatistics().currentEntries; }
    void clearShaderCache() {}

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

private:
    RenderEngine::HDRConfiguration hdrConfiguration_ = RenderEngine::HDRConfiguration::sdrDefault();
};

}  // namespace OrvantaAPI
