/*
 * Holds the part of enumeration decoding that does not depend on the enum type, so the header's
 * template only casts the returned index.
 */
#include "CoreMediaPlus/NamedEnum.h"

#include <nlohmann/json.hpp>

namespace CoreMediaPlus::detail {

std::size_t decodeCaseIndex(const Platform::Core::Json::Value& json, std::span<const std::string_view> names,
                            std::string_view typeName) {
    using Platform::Core::Json::DecodeError;
    const std::string text = Platform::Core::Json::readString(json);
    // The index becomes the enum value, so names must keep declaration order.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return i;
    throw DecodeError(DecodeError::Kind::dataCorrupted,
                      "\"" + text + "\" is not a case of " + std::string(typeName) + ".");
}

}  // namespace CoreMediaPlus::detail
