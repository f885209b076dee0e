#pragma once
// ParameterCubeCache: colour cubes that depend only on parameter values (chroma key, per-channel curves),
// kept by those values so a frame reuses the cube of the previous frame instead of rebuilding it.
//
// Cubes are kept as the byte blobs the colour-cube filter reads, so a cached cube reaches the filter without
// a copy. Keys, capacity and threading as ParameterKeyedCache.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "EffectsEngine/ParameterKeyedCache.h"
#include "Platform/Imaging/FilterValue.h"

namespace EffectsEngine {

class ParameterCubeCache {
public:
    /// What a builder makes: the cube's floats.
    using Cube = std::vector<float>;

    explicit ParameterCubeCache(std::size_t capacity) : cubes_(capacity) {}

    /// The process-wide cache used by the built-in effects (8 cubes).
    static ParameterCubeCache& shared();

    /// The cube stored under (kind, values), or the one `build` makes, which is then stored.
    Platform::Imaging::DataBlob cube(std::string_view kind, std::span<const double> values,
                                     const std::function<Cube()>& build);

    std::size_t size() const { return cubes_.size(); }
    /// How many times a builder ran; lets tests see that a repeated key is served from the cache.
    std::uint64_t buildCount() const { return cubes_.buildCount(); }

private:
    ParameterKeyedCache<Platform::Imaging::DataBlob> cubes_;
};

}  // namespace EffectsEngine
