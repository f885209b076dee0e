#pragma once
// Builds one hash from a sequence of fields, for the std::hash specialisations of value types.
// Doubles hash by numeric value: -0.0 and 0.0 compare equal, so they must hash alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

namespace CoreMediaPlus {

class Hasher {
public:
    Hasher& add(double value) { return mix(std::hash<double>{}(value == 0.0 ? 0.0 : value)); }
    Hasher& add(std::int64_t value) { return mix(std::hash<std::int64_t>{}(value)); }
    Hasher& add(std::size_t value) { return mix(value); }
    Hasher& add(bool value) { return mix(value ? 1u : 0u); }
    Hasher& add(std::string_view value) { return mix(std::hash<std::string_view>{}(value)); }
    template <class E>
    requires std::is_enum_v<E> Hasher& add(E value) { return mix(static_cast<std::size_t>(value)); }

    std::size_t value() const { return seed_; }

private:
    // The boost-style combine step: order-sensitive, cheap, good enough for hash tables.
    Hasher& mix(std::size_t h) {
        seed_ ^= h + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
        return *this;
    }

    std::size_t seed_ = 0;
};

}  // namespace CoreMediaPlus
