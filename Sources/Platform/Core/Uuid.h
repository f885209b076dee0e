#pragma once
// 128-bit identifiers: random version 4, written upper-case, read case-insensitively.

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Core {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    /// The nil identifier (all zero bits).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    /// A new random version-4 identifier from a cryptographically seeded generator.
    static Uuid random();
    /// Reads the 8-4-4-4-12 hexadecimal form in any letter case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    /// The 8-4-4-4-12 form in upper case, as written to files and messages.
    std::string string() const;
    /// The characters of `string()`, always this many.
    static constexpr std::size_t stringLength = 36;
    /// Writes the characters of `string()` to `out` (room for `stringLength`), without making a string: long
    /// texts of many ids are written this way.
    void writeString(char* out) const;
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const;

    /// The bytes as two numbers that compare as the bytes do (big-endian): tables of many thousands of ids
    /// compare and hash them as two integers instead of through memcmp.
    constexpr std::array<std::uint64_t, 2> orderedHalves() const {
        auto halves = std::bit_cast<std::array<std::uint64_t, 2>>(bytes_);
        if constexpr (std::endian::native == std::endian::little)
            for (std::uint64_t& half : halves) half = __builtin_bswap64(half);
        return halves;
    }

    friend constexpr bool operator==(const Uuid& a, const Uuid& b) {
        return std::bit_cast<std::array<std::uint64_t, 2>>(a.bytes_) ==
               std::bit_cast<std::array<std::uint64_t, 2>>(b.bytes_);
    }
    /// Byte by byte, as the bytes' lexicographic order.
    friend constexpr std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) {
        const auto x = a.orderedHalves();
        const auto y = b.orderedHalves();
        if (x[0] != y[0]) return x[0] <=> y[0];
        return x[1] <=> y[1];
    }

private:
    Bytes bytes_{};
};

}  // namespace Platform::Core

template <>
struct std::hash<Platform::Core::Uuid> {
    std::size_t operator()(const Platform::Core::Uuid& id) const noexcept {
        const auto [a, b] = id.orderedHalves();
        return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
    }
};
