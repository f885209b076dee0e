#pragma once
// 128-bit identifiers: random version 4, written upper-case, read case-insensitively.

#include <array>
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
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const;

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace Platform::Core

template <>
struct std::hash<Platform::Core::Uuid> {
    std::size_t operator()(const Platform::Core::Uuid& id) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) a = (a << 8) | id.bytes()[i];
        for (int i = 8; i < 16; ++i) b = (b << 8) | id.bytes()[i];
        return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
    }
};
