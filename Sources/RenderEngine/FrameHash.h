#pragma once
// FrameHash: what names one rendered frame in a frame cache — the clip, the time in the clip's source media
// and a summary of everything else that decides the pixels (the clip's effects with their values at that
// time, its speed, placement, opacity and blend mode; see RenderPlan). Two frames with equal keys have equal
// pixels. A frame composed from several layers is keyed under the nil clip id with its composition time and
// the hash of its whole render plan (see ComposedFrameKey).
//
// CacheStatistics: the counters a frame cache keeps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"

namespace RenderEngine {

struct FrameHash {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational sourceTime;
    std::int64_t effectStackHash = 0;

    friend bool operator==(const FrameHash&, const FrameHash&) = default;
};

struct CacheStatistics {
    std::int64_t hits = 0;
    std::int64_t misses = 0;
    std::int64_t evictions = 0;
    std::int64_t currentEntries = 0;

    /// hits / (hits + misses); 0 before any lookup.
    double hitRate() const {
        const std::int64_t lookups = hits + misses;
        return lookups > 0 ? static_cast<double>(hits) / static_cast<double>(lookups) : 0.0;
    }
    friend bool operator==(const CacheStatistics&, const CacheStatistics&) = default;
};

/// Feeds values into one 64-bit hash (FNV-1a over the bytes, then a final mix); the same values in the same
/// order give the same hash in every process.
class HashFeeder {
public:
    void bytes(const void* data, std::size_t count);
    void u64(std::uint64_t value) { bytes(&value, sizeof value); }
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    /// 0.0 and −0.0 feed alike.
    void f64(double value);
    void text(std::string_view value);
    void uuid(const Platform::Core::Uuid& id) { bytes(id.bytes().data(), id.bytes().size()); }
    void rational(const CoreMediaPlus::Rational& value) {
        i64(value.numerator());
        i64(value.denominator());
    }
    std::int64_t result() const;

private:
    std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

}  // namespace RenderEngine

template <>
struct std::hash<RenderEngine::FrameHash> {
    std::size_t operator()(const RenderEngine::FrameHash& key) const noexcept {
        RenderEngine::HashFeeder feeder;
        feeder.uuid(key.clipID);
        feeder.rational(key.sourceTime);
        feeder.i64(key.effectStackHash);
        return static_cast<std::size_t>(feeder.result());
    }
};
