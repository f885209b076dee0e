#include "EffectsEngine/ParameterCubeCache.h"

#include <algorithm>
#include <bit>

namespace EffectsEngine {

ParameterCubeCache::ParameterCubeCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

ParameterCubeCache& ParameterCubeCache::shared() {
    static ParameterCubeCache cache(8);
    return cache;
}

std::optional<Platform::Imaging::DataBlob> ParameterCubeCache::findLocked(std::string_view kind,
                                                                          const std::vector<std::uint64_t>& bits) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.kind == kind && entry.valueBits == bits; });
    if (found == entries_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found);
    return entries_.front().cube;
}

Platform::Imaging::DataBlob ParameterCubeCache::cube(std::string_view kind, std::span<const double> values,
                                                     const std::function<Cube()>& build) {
    std::vector<std::uint64_t> bits;
    bits.reserve(values.size());
    for (double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));

    {
        std::lock_guard lock(mutex_);
        if (auto cached = findLocked(kind, bits)) return *cached;
    }

    const Cube floats = build();
    const auto built = Platform::Imaging::DataBlob::fromFloats(floats);

    Platform::Imaging::DataBlob evicted;  // released after the lock
    std::lock_guard lock(mutex_);
    ++builds_;
    if (auto cached = findLocked(kind, bits)) return *cached;
    entries_.push_front(Entry{std::string(kind), std::move(bits), built});
    if (entries_.size() > capacity_) {
        evicted = std::move(entries_.back().cube);
        entries_.pop_back();
    }
    return built;
}

std::size_t ParameterCubeCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t ParameterCubeCache::buildCount() const {
    std::lock_guard lock(mutex_);
    return builds_;
}

}  // namespace EffectsEngine
