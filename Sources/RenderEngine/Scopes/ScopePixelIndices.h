#pragma once
// Where each pixel of a run of 8-bit BGRA pixels is counted by the scopes, in SIMD (Highway, the widest
// instruction set the processor has, chosen at run time): the counter indices that the counting loop then
// increments one by one. Exact integer results, the same as ScopeKernels' lumaBin and vectorscopePosition.
#include <cstddef>
#include <cstdint>

namespace RenderEngine::ScopeKernels {

/// Per-pixel counter indices of one run.
struct PixelIndexRun {
    std::uint32_t* luma;   ///< waveform: lumaColumn[x] + luma bin
    std::uint32_t* red;    ///< parade: channelColumn[x] + red value
    std::uint32_t* green;  ///< parade: channelColumn[x] + green value
    std::uint32_t* blue;   ///< parade: channelColumn[x] + blue value
    std::uint32_t* cell;   ///< vectorscope: y × size + x of the pixel's cell
};

/// Indices of `rows` runs of `count` pixels (4 bytes each), the first at `bgra`, each `stride` bytes after the one
/// before; run k's indices start at k × count. `lumaColumn` and `channelColumn` hold each pixel's first counter
/// of its column (added to its bin), the same for every run; `vectorscopeSize` is the grid's edge, 1 … 8192.
void scopePixelIndices(const std::uint8_t* bgra, std::ptrdiff_t stride, int rows, int count,
                       const std::uint32_t* lumaColumn, const std::uint32_t* channelColumn,
                       std::uint32_t vectorscopeSize, const PixelIndexRun& out);

}  // namespace RenderEngine::ScopeKernels
