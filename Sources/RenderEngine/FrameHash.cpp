#include "RenderEngine/FrameHash.h"

#include <cstring>

namespace RenderEngine {

void HashFeeder::bytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        state_ ^= p[i];
        state_ *= 0x100000001b3ULL;
    }
}

void HashFeeder::f64(double value) {
    if (value == 0.0) value = 0.0;  // −0.0 feeds as 0.0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    u64(bits);
}

void HashFeeder::text(std::string_view value) {
    u64(value.size());  // so that ("ab", "c") and ("a", "bc") differ
    bytes(value.data(), value.size());
}

std::int64_t HashFeeder::result() const {
    // splitmix64's finaliser: spreads FNV's weak high bits.
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<std::int64_t>(z);
}

}  // namespace RenderEngine
