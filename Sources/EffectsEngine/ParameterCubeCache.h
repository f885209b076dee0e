#pragma once
// ParameterCubeCache: colour cubes that depend only on parameter values (chroma key, per-channel curves),
// kept by those values so a frame reuses the cube of the previous frame instead of rebuilding it.
//
// Cubes are kept as the byte blobs the colour-cube filter reads, so a cached cube reaches the filter without
// a copy. A key is a kind (which builder) plus the numbers the cube depends on, compared bit for bit. The
// cache keeps the `capacity` most recently used cubes. Thread-safe: lookups lock briefly; a missing cube is
// built outside the lock (two threads missing the same key may both build it; the first stored wins).

#include "Platform/Imaging/FilterValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace EffectsEngine {

class ParameterCubeCache {
public:
    /// What a builder makes: the cube's floats.
    using Cube = std::vector<float>;

    explicit ParameterCubeCache(std::size_t capacity);

    /// The process-wide cache used by the built-in effects (8 cubes).
    static ParameterCubeCache& shared();

    /// The cube stored under (kind, values), or the one `build` makes, which is then stored.
    Platform::Imaging::DataBlob cube(std::string_view kind, std::span<const double> values,
                                     const std::function<Cube()>& build);

    std::size_t size() const;
    /// How many times a builder ran; lets tests see that a repeated key is served from the cache.
    std::uint64_t buildCount() const;

private:
    struct Entry {
        std::string kind;
        std::vector<std::uint64_t> valueBits;
        Platform::Imaging::DataBlob cube;
    };
    /// Finds the entry and moves it to the front; nothing when absent. Caller holds the lock.
    std::optional<Platform::Imaging::DataBlob> findLocked(std::string_view kind,
                                                          const std::vector<std::uint64_t>& bits);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  ///< most recently used first
    std::uint64_t builds_ = 0;
};

}  // namespace EffectsEngine
