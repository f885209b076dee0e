#pragma once
// Named enumerations: an `enum class` whose cases have a text form equal to their names.
//
// An enumeration opts in with one specialisation of `EnumCases` listing its case names in declaration order
// (the case with index i is named names[i]) and the type name used in error messages:
//
//     enum class TrackType { video, audio, subtitle };
//     template <> struct EnumCases<TrackType> {
//         static constexpr std::string_view typeName = "TrackType";
//         static constexpr auto names = std::to_array<std::string_view>({"video", "audio", "subtitle"});
//     };
//
// It then gets `rawValue`, `fromRawValue` (exact, case-sensitive, whole-text match), `allCases` and a JSON form
// that is the name as a JSON string. Equality and hashing come with the enum class itself (by case).

#include "Platform/Core/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace CoreMediaPlus {

template <class E>
struct EnumCases;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumCases<E>::typeName } -> std::convertible_to<std::string_view>;
    EnumCases<E>::names.size();
};

template <NamedEnum E>
constexpr std::size_t caseCount() {
    return EnumCases<E>::names.size();
}

/// Every case in declaration order.
template <NamedEnum E>
constexpr std::array<E, caseCount<E>()> allCases() {
    std::array<E, caseCount<E>()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

/// The case name. A value outside the declared cases is a programming error (std::out_of_range).
template <NamedEnum E>
constexpr std::string_view rawValue(E value) {
    return EnumCases<E>::names.at(static_cast<std::size_t>(value));
}

/// The case whose name equals `text` exactly; nothing for any other text.
template <NamedEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    const auto& names = EnumCases<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

namespace detail {

/// Index of the case named by a JSON string. Throws `DecodeError`: typeMismatch for a value that is not a string,
/// dataCorrupted for a string that names no case.
std::size_t decodeCaseIndex(const Platform::Core::Json::Value& json, std::span<const std::string_view> names,
                            std::string_view typeName);

// Headers see only json_fwd, where the JSON value type is incomplete; naming it through a dependent alias
// postpones the need for the full type to the .cpp files that encode, which include it.
template <class>
struct JsonValueOf {
    using type = Platform::Core::Json::Value;
};

}  // namespace detail

/// The case name as a JSON string. Instantiate only where <nlohmann/json.hpp> is included.
template <NamedEnum E>
typename detail::JsonValueOf<E>::type enumToJson(E value) {
    return typename detail::JsonValueOf<E>::type(std::string(rawValue(value)));
}

/// Reads a JSON string naming a case exactly; anything else throws `Platform::Core::Json::DecodeError`.
template <NamedEnum E>
E enumFromJson(const Platform::Core::Json::Value& json) {
    return static_cast<E>(detail::decodeCaseIndex(json, EnumCases<E>::names, EnumCases<E>::typeName));
}

}  // namespace CoreMediaPlus
