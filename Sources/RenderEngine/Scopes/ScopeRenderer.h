#pragma once
// ScopeRenderer: draws one scope of a frame with the kernels of ScopeKernels, sized by a configuration:
// the histogram, waveform and parade images are outputWidth × outputHeight (the waveform with one column
// per pixel of width, the parade with paradeColumnCount columns per channel); the vectorscope image and
// its grid are vectorscopeSize square. A configuration whose sizes cannot be drawn (not positive, beyond
// maximumSize, a parade narrower than 3 pixels) draws nothing.
//
// Its loops run on its own worker group; one renderer may draw from several threads at once.
#include <array>
#include <optional>
#include <vector>

#include "Platform/Imaging/WorkerGroup.h"
#include "RenderEngine/Scopes/ScopeConfiguration.h"
#include "RenderEngine/Scopes/ScopeKernels.h"

namespace RenderEngine {

class ScopeRenderer {
public:
    /// The largest image edge and column count drawn.
    static constexpr std::int64_t maximumSize = 8192;

    /// Loops use at most `maxThreads` threads (0: all cores).
    explicit ScopeRenderer(int maxThreads = 0) : workers_(maxThreads) {}

    std::optional<ScopeKernels::Picture> render(ScopeType type, const ScopeKernels::BgraView& input,
                                                const ScopeConfiguration& configuration) const;
    using Storage = std::array<std::vector<std::uint8_t>, 4>;
    /// The four scopes at once, counted in one pass over the frame, indexed by ScopeType (a scope whose
    /// sizes cannot be drawn is left empty). Each picture takes the memory of its entry of `storage`.
    std::array<std::optional<ScopeKernels::Picture>, 4> renderAll(const ScopeKernels::BgraView& input,
                                                                  const ScopeConfiguration& configuration,
                                                                  Storage storage = {}) const;
    const Platform::Imaging::WorkerGroup& workers() const { return workers_; }

private:
    Platform::Imaging::WorkerGroup workers_;
};

}  // namespace RenderEngine
