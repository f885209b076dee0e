/*
 * Turns a frame and a configuration into scope pictures in two steps: a counting pass fills
 * counters that belong to the calling thread, then the drawings read them. Sizes are checked
 * before anything is counted, and a size that fails the check yields an empty optional, not an
 * error. render counts and draws a single scope, while renderAll counts whatever can be drawn in
 * one pass and draws the pictures in parallel. Calls from different threads share the worker group
 * but not their counters.
 */
#include "RenderEngine/Scopes/ScopeRenderer.h"

namespace RenderEngine {

namespace {

bool drawable(std::int64_t size) { return size > 0 && size <= ScopeRenderer::maximumSize; }

bool drawable(ScopeType type, const ScopeConfiguration& c) {
    switch (type) {
    case ScopeType::histogram:
    case ScopeType::waveform:
        return drawable(c.outputWidth) && drawable(c.outputHeight);
    case ScopeType::rgbParade:
        // Each channel's section is width ÷ 3 wide, so a width of 2 would give sections of 2 ÷ 3 =
        // 0 pixels.
        return drawable(c.outputWidth) && c.outputWidth >= 3 && drawable(c.outputHeight) &&
               drawable(c.paradeColumnCount);
    case ScopeType::vectorscope:
        return drawable(c.vectorscopeSize);
    }
    return false;
}

// An empty frame is refused before counting, because a pixel's column is found by dividing by the
// width.
bool readable(const ScopeKernels::BgraView& input) { return input.data && input.width > 0 && input.height > 0; }

}  // namespace

std::optional<ScopeKernels::Picture> ScopeRenderer::render(ScopeType type, const ScopeKernels::BgraView& input,
                                                           const ScopeConfiguration& c) const {
    // The check comes before the casts: a checked size is at most 8192 and fits an int. It covers
    // just the sizes this type uses; the others are cast too, but their case does not read them.
    if (!readable(input) || !drawable(type, c)) return std::nullopt;
    const auto width = static_cast<int>(c.outputWidth), height = static_cast<int>(c.outputHeight);
    const auto columns = static_cast<int>(c.paradeColumnCount), size = static_cast<int>(c.vectorscopeSize);
    // The calling thread's counters, kept from frame to frame; only the drawn scope is counted.
    thread_local ScopeKernels::AllCounts counts;
    switch (type) {
    case ScopeType::histogram:
        // One column for each of the waveform and the parade is enough, since the histograms are
        // sums over the columns. The 0 leaves the vectorscope uncounted.
        ScopeKernels::accumulateAll(input, 1, 1, 0, workers_, counts);
        return ScopeKernels::drawHistograms(counts.histograms, width, height, c.brightness, workers_);
    case ScopeType::waveform:
        // Counting and drawing must be given the same column count, because it fixes the counters'
        // layout: 512 columns make 512 × 256 = 131072 counters.
        ScopeKernels::accumulateAll(input, width, 0, 0, workers_, counts);
        return ScopeKernels::drawWaveform(counts.waveform, width, width, height, c.brightness, workers_);
    case ScopeType::rgbParade:
        ScopeKernels::accumulateAll(input, 0, columns, 0, workers_, counts);
        return ScopeKernels::drawParade(counts.parade, columns, width, height, c.brightness, workers_);
    case ScopeType::vectorscope:
        ScopeKernels::accumulateAll(input, 0, 0, size, workers_, counts);
        return ScopeKernels::drawVectorscope(counts.vectorscope, size, size, size, c.brightness, c.showGraticule,
                                             c.showSkinToneLine, workers_);
    }
    return std::nullopt;
}

std::array<std::optional<ScopeKernels::Picture>, 4> ScopeRenderer::renderAll(const ScopeKernels::BgraView& input,
                                                                             const ScopeConfiguration& c,
                                                                             Storage storage) const {
    std::array<std::optional<ScopeKernels::Picture>, 4> pictures;
    if (!readable(input)) return pictures;
    const auto at = [](ScopeType type) { return static_cast<std::size_t>(type); };
    // A size that cannot be drawn leaves its scope out of the one pass (the histograms, drawn when the
    // waveform is, need a parade: one column when it is not drawn).
    const bool wide = drawable(ScopeType::waveform, c), parade = drawable(ScopeType::rgbParade, c),
               round = drawable(ScopeType::vectorscope, c);
    // A size that failed its check is cast here as well and may come out as any value, so each use
    // below stands behind its flag wide, parade or round.
    const auto width = static_cast<int>(c.outputWidth), height = static_cast<int>(c.outputHeight);
    const auto columns = static_cast<int>(c.paradeColumnCount), size = static_cast<int>(c.vectorscopeSize);
    // The calling thread's counters, kept from frame to frame; the workers reach them through this reference (a
    // thread_local named in the lambda would be each worker's own).
    thread_local ScopeKernels::AllCounts callersCounts;
    auto& counts = callersCounts;
    ScopeKernels::accumulateAll(input, wide ? width : 0, parade ? columns : (wide ? 1 : 0), round ? size : 0, workers_,
                                counts);
    // The four drawings at once, each also split over the workers: fewer waits for the slowest part of each.
    workers_.forRanges(4, 1, [&](int first, int end) {
        // Each scope writes to its own entries of storage and pictures and the counters are only
        // read, so no lock is needed. The lambda holds references to locals, so forRanges must not
        // return before the drawings are done.
        for (int scope = first; scope < end; ++scope) {
            const auto type = allScopeTypes[static_cast<std::size_t>(scope)];
            // Entries are found by the type's value, not by the loop's position, so the order of
            // allScopeTypes does not affect the result.
            auto& memory = storage[at(type)];
            auto& picture = pictures[at(type)];
            switch (type) {
            case ScopeType::histogram:
                // The histogram and the waveform have the same size conditions, so one flag serves
                // both.
                if (wide)
                    picture = ScopeKernels::drawHistograms(counts.histograms, width, height, c.brightness, workers_,
                                                           std::move(memory));
                break;
            case ScopeType::waveform:
                if (wide)
                    picture = ScopeKernels::drawWaveform(counts.waveform, width, width, height, c.brightness, workers_,
                                                         std::move(memory));
                break;
            case ScopeType::rgbParade:
                if (parade)
                    picture = ScopeKernels::drawParade(counts.parade, columns, width, height, c.brightness, workers_,
                                                       std::move(memory));
                break;
            case ScopeType::vectorscope:
                if (round)
                    picture =
                        ScopeKernels::drawVectorscope(counts.vectorscope, size, size, size, c.brightness,
                                                      c.showGraticule, c.showSkinToneLine, workers_, std::move(memory));
                break;
            }
        }
    });
    return pictures;
}

}  // namespace RenderEngine
