#pragma once
// The scope kernels: each scope counts the frame's pixels into bins (accumulation), then draws the bins
// into an image, each count shown with a logarithmic intensity against the largest count (visualisation).
// Both steps are parallel loops on the imaging layer's workers. Input is 8-bit BGRA. Counting runs over bands
// of rows, each band into counters of its own that are summed at the end (no sharing while counting).
//
// Binning is exact integer arithmetic on the 8-bit values, so results never depend on rounding:
// - a channel value k lands in bin k;
// - luma (BT.709 weights 0.2126, 0.7152, 0.0722) lands in bin ⌊(2126 r + 7152 g + 722 b + 5) ÷ 10000⌋,
//   so grey k and white land in bins k and 255;
// - the vectorscope places a pixel at (⌊(Cb + ½)·S⌋, ⌊(½ − Cr)·S⌋) clamped to the S × S grid, with
//   Cb = −0.1146 r − 0.3854 g + 0.5 b and Cr = 0.5 r − 0.4542 g − 0.0458 b on values in [0, 1] (red up).
#include <array>
#include <cstdint>
#include <vector>

namespace Platform::Imaging {
class WorkerGroup;
}

namespace RenderEngine::ScopeKernels {

/// Rows of 8-bit B, G, R, A pixels.
struct BgraView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  ///< bytes from one row to the next
};

inline int lumaBin(int r, int g, int b) { return (2126 * r + 7152 * g + 722 * b + 5) / 10000; }

struct VectorscopePosition {
    int x;
    int y;
};
inline VectorscopePosition vectorscopePosition(int r, int g, int b, int size) {
    constexpr std::int64_t scale = 2550000;  // 10000 × 255: the weights' and the values' denominators
    const std::int64_t cb = -1146 * r - 3854 * g + 5000 * b;
    const std::int64_t cr = 5000 * r - 4542 * g - 458 * b;
    const auto place = [size](std::int64_t numerator) {
        const std::int64_t cell = numerator * size / scale;
        return static_cast<int>(cell < 0 ? 0 : (cell > size - 1 ? size - 1 : cell));
    };
    return {place(cb + scale / 2), place(scale / 2 - cr)};
}

/// Histograms of red, green, blue and luma.
struct Histograms {
    std::array<std::uint32_t, 256> red{}, green{}, blue{}, luma{};
};

/// The scopes' counts of one frame, taken in one pass over it:
/// - waveform: luma counts per column, counter (column, bin) at column × 256 + bin, input x falling in column
///   ⌊x · columns ÷ width⌋;
/// - parade: red, green and blue counts per column, laid out as the waveform's;
/// - vectorscope: counts on the size × size grid, counter (x, y) at y × size + x;
/// - histograms: the column sums of the waveform and the parade (zero unless both are counted).
struct AllCounts {
    Histograms histograms;
    std::vector<std::uint32_t> waveform;
    std::array<std::vector<std::uint32_t>, 3> parade;
    std::vector<std::uint32_t> vectorscope;
};
/// A scope given no columns (or size) is not counted and its counts are left empty: the histograms alone are
/// a waveform and a parade of one column each.
AllCounts accumulateAll(const BgraView& input, int waveformColumns, int paradeColumns, int vectorscopeSize,
                        const Platform::Imaging::WorkerGroup& workers);
/// The same into `into`, whose counters are reused when their sizes stay (no allocation from frame to frame).
void accumulateAll(const BgraView& input, int waveformColumns, int paradeColumns, int vectorscopeSize,
                   const Platform::Imaging::WorkerGroup& workers, AllCounts& into);

/// Images: width × height BGRA bytes (premultiplied alpha), rows from the top. Each drawing takes the memory
/// of `storage` when given (a picture of the frame before, so that a new frame needs no fresh memory).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

Picture drawHistograms(const Histograms& counts, int width, int height, float brightness,
                       const Platform::Imaging::WorkerGroup& workers, std::vector<std::uint8_t> storage = {});
Picture drawWaveform(const std::vector<std::uint32_t>& counts, int columns, int width, int height, float brightness,
                     const Platform::Imaging::WorkerGroup& workers, std::vector<std::uint8_t> storage = {});
/// The red, green and blue sections side by side, each width ÷ 3 wide (the rest joins the blue one).
Picture drawParade(const std::array<std::vector<std::uint32_t>, 3>& counts, int columns, int width, int height,
                   float brightness, const Platform::Imaging::WorkerGroup& workers,
                   std::vector<std::uint8_t> storage = {});
Picture drawVectorscope(const std::vector<std::uint32_t>& counts, int size, int width, int height, float brightness,
                        bool graticule, bool skinToneLine, const Platform::Imaging::WorkerGroup& workers,
                        std::vector<std::uint8_t> storage = {});

}  // namespace RenderEngine::ScopeKernels
