#include "RenderEngine/Scopes/ScopeRenderer.h"

namespace RenderEngine {

namespace {

bool drawable(std::int64_t size) { return size > 0 && size <= ScopeRenderer::maximumSize; }

}  // namespace

std::optional<ScopeKernels::Picture> ScopeRenderer::render(ScopeType type, const ScopeKernels::BgraView& input,
                                                           const ScopeConfiguration& c) const {
    if (!input.data || input.width <= 0 || input.height <= 0) return std::nullopt;
    const auto width = static_cast<int>(c.outputWidth), height = static_cast<int>(c.outputHeight);
    switch (type) {
    case ScopeType::histogram:
        if (!drawable(c.outputWidth) || !drawable(c.outputHeight)) return std::nullopt;
        return ScopeKernels::drawHistograms(ScopeKernels::accumulateHistograms(input, workers_), width, height,
                                            c.brightness, workers_);
    case ScopeType::waveform:
        if (!drawable(c.outputWidth) || !drawable(c.outputHeight)) return std::nullopt;
        return ScopeKernels::drawWaveform(ScopeKernels::accumulateWaveform(input, width, workers_), width, width,
                                          height, c.brightness, workers_);
    case ScopeType::rgbParade: {
        if (!drawable(c.outputWidth) || c.outputWidth < 3 || !drawable(c.outputHeight) ||
            !drawable(c.paradeColumnCount))
            return std::nullopt;
        const auto columns = static_cast<int>(c.paradeColumnCount);
        return ScopeKernels::drawParade(ScopeKernels::accumulateParade(input, columns, workers_), columns, width,
                                        height, c.brightness, workers_);
    }
    case ScopeType::vectorscope: {
        if (!drawable(c.vectorscopeSize)) return std::nullopt;
        const auto size = static_cast<int>(c.vectorscopeSize);
        return ScopeKernels::drawVectorscope(ScopeKernels::accumulateVectorscope(input, size, workers_), size, size,
                                             size, c.brightness, c.showGraticule, c.showSkinToneLine, workers_);
    }
    }
    return std::nullopt;
}

}  // namespace RenderEngine
