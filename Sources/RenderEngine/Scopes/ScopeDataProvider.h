#pragma once
// ScopeDataProvider: the scope images the scope panels show. It keeps the last image of each scope as
// BGRA bytes (premultiplied alpha, rows from the top, width × 4 bytes a row) and draws all four from a
// video frame: the histogram, waveform and parade at the configuration's output size, the vectorscope
// at its own size.
//
// The program viewer hands it every frame it shows (`submitFrame`); the provider analyses at most one
// frame per minimum interval (1/15 s by default) — always the newest one handed in, so the last frame
// shown is always analysed — on its own worker, with the kernels' loops on the imaging workers, and
// stores the images on the main executor. A submitted frame with the same picture as the one analysed
// last (see samePicture), under the same configuration, is not analysed again: an edit away from the
// playhead hands the viewer the picture it already shows, and the scopes stay as they are. The provider
// holds the frame it analysed last for that comparison. `processFrame` analyses at once, on the caller's
// thread, whatever it was handed before. Any frame format the media layer hands out is taken; HDR frames
// are tone-mapped first.
//
// Observation: `changed` announces the images only when a stored image's bytes changed, and the
// configuration on every write (which also marks the images as stale until the next analysis).
// Main executor only (the analysis runs elsewhere and reports back there).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Core/Signal.h"
#include "Platform/Media/VideoFrame.h"
#include "RenderEngine/Scopes/ScopeConfiguration.h"

namespace RenderEngine {

struct ScopeDataProviderOptions {
    /// Threads the kernels' loops use (0: all cores).
    int maxThreads = 2;
    /// The least time between the starts of two analyses of submitted frames.
    std::chrono::milliseconds minimumInterval{67};
};

class ScopeDataProvider {
public:
    enum class Property { images, configuration };
    using Pixels = std::vector<std::uint8_t>;

    explicit ScopeDataProvider(ScopeConfiguration configuration = ScopeConfiguration::engineDefault(),
                               ScopeDataProviderOptions options = {});
    /// Waits for an analysis still running; its result is dropped.
    ~ScopeDataProvider();
    ScopeDataProvider(const ScopeDataProvider&) = delete;
    ScopeDataProvider& operator=(const ScopeDataProvider&) = delete;

    /// The last image of a scope; nothing before the first analysis.
    const std::optional<Pixels>& pixels(ScopeType type) const { return images_[static_cast<std::size_t>(type)]; }
    /// (width, height) of a scope's image: the vectorscope's from the configuration, the others' from the
    /// last analysis (256 × 256 before the first).
    std::pair<std::int64_t, std::int64_t> outputSize(ScopeType type) const;

    const ScopeConfiguration& configuration() const { return configuration_; }
    void setConfiguration(const ScopeConfiguration& configuration);
    void setShowGraticule(bool show);
    void setShowSkinToneLine(bool show);
    /// True after a configuration change until the next analysis is stored.
    bool needsRerender() const { return needsRerender_; }

    /// Draws the four scopes of `frame` now and stores them. A frame that cannot be read changes nothing.
    void processFrame(const Platform::Media::VideoFrame& frame);
    /// Hands in a frame for a throttled analysis on the workers (see above); returns at once.
    void submitFrame(Platform::Media::VideoFrame frame);
    /// Forgets the images (there is no frame to show).
    void clear();
    /// Analyses stored so far.
    std::uint64_t analysisCount() const { return analyses_; }
    /// Submitted frames found to show the picture analysed last, and so not analysed again.
    std::uint64_t unchangedCount() const { return unchanged_; }
    /// True when the newest submitted frame has been dealt with (analysed and stored, found unchanged, or
    /// found unreadable); frames a newer one replaced before their turn count as dealt with.
    bool isCaughtUp() const { return settled_ == submitted_; }

    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// The images of one analysis (internal).
    struct Result;

private:
    struct Worker;
    void store(Result result);
    /// The worker is done with submitted frame `number`.
    void settle(std::uint64_t number, bool unchanged);

    ScopeConfiguration configuration_;
    std::array<std::optional<Pixels>, 4> images_;
    std::int64_t scopeWidth_ = 256;
    std::int64_t scopeHeight_ = 256;
    bool needsRerender_ = false;
    std::uint64_t analyses_ = 0;
    std::uint64_t unchanged_ = 0;
    std::uint64_t submitted_ = 0;
    std::uint64_t settled_ = 0;
    std::shared_ptr<Worker> worker_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace RenderEngine
