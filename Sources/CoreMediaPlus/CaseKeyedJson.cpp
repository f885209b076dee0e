/*
 * Writes a tagged value as a one-key object and, for reading, finds which known case name an
 * object holds.
 */
#include "CoreMediaPlus/CaseKeyedJson.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace CoreMediaPlus::detail {

using Platform::Core::Json::DecodeError;
using Platform::Core::Json::Value;

Value caseKeyedJson(std::string_view caseName, Value payload) {
    Value json = Value::object();
    json[std::string(caseName)] = std::move(payload);
    return json;
}

std::size_t singleCaseIndex(const Value& json, std::span<const std::string_view> caseNames) {
    // contains() is false for a non-object, which would otherwise be reported as a wrong number of
    // keys.
    Platform::Core::Json::requireObject(json);
    std::optional<std::size_t> found;
    std::size_t present = 0;
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        if (!json.contains(caseNames[i])) continue;
        ++present;
        found = i;
    }
    // found holds the last match, so it is used only when the count proves it the sole one.
    if (present != 1) throw DecodeError(DecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    return *found;
}

}  // namespace CoreMediaPlus::detail
