#pragma once
// ParameterKeyedCache: values that depend only on parameter values (a colour cube, sampled channel curves),
// kept by those values so a frame reuses what the previous frame built instead of building it again.
//
// A key is a kind (which builder) plus the numbers the value depends on, compared bit for bit. The cache keeps
// the `capacity` most recently used values. Thread-safe: lookups lock briefly; a missing value is built
// outside the lock (two threads missing the same key may both build it; the first stored wins). Values are
// returned by copy, so they should be cheap to copy (shared handles).

#include <algorithm>
#include <bit>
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

template <typename Value>
class ParameterKeyedCache {
public:
    explicit ParameterKeyedCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

    /// The value stored under (kind, values), or the one `build` makes, which is then stored.
    Value get(std::string_view kind, std::span<const double> values, const std::function<Value()>& build) {
        std::vector<std::uint64_t> bits;
        bits.reserve(values.size());
        for (double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
        {
            std::lock_guard lock(mutex_);
            if (auto cached = findLocked(kind, bits)) return *cached;
        }
        Value built = build();
        std::optional<Value> evicted;  // released after the lock
        std::lock_guard lock(mutex_);
        ++builds_;
        if (auto cached = findLocked(kind, bits)) return *cached;
        entries_.push_front(Entry{std::string(kind), std::move(bits), built});
        if (entries_.size() > capacity_) {
            evicted = std::move(entries_.back().value);
            entries_.pop_back();
        }
        return built;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    /// How many times a builder ran; lets tests see that a repeated key is served from the cache.
    std::uint64_t buildCount() const {
        std::lock_guard lock(mutex_);
        return builds_;
    }

private:
    struct Entry {
        std::string kind;
        std::vector<std::uint64_t> valueBits;
        Value value;
    };

    /// Finds the entry and moves it to the front; nothing when absent. Caller holds the lock.
    std::optional<Value> findLocked(std::string_view kind, const std::vector<std::uint64_t>& bits) {
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
            return entry.kind == kind && entry.valueBits == bits;
        });
        if (found == entries_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found);
        return entries_.front().value;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  ///< most recently used first
    std::uint64_t builds_ = 0;
};

}  // namespace EffectsEngine
