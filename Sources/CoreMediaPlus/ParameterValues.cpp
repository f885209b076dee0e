/*
 * Stores and looks up effect parameters by name in a hash map; the typed getters share one lookup
 * that hands back the caller's default.
 */
#include "CoreMediaPlus/ParameterValues.h"

#include <algorithm>

namespace CoreMediaPlus {

std::optional<ParameterValue> ParameterValues::get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    // Returns a copy, so a later `set` does not affect it.
    return it->second;
}

void ParameterValues::set(const std::string& name, std::optional<ParameterValue> value) {
    // `operator[]` would not compile here, as `ParameterValue` has no default constructor.
    if (value) values_.insert_or_assign(name, std::move(*value));
    else values_.erase(name);
}

// `Case` is named by the caller and must have a `value` member; `T` follows from the default. A
// missing name and a value of another case both give the default.
template <class Case, class T>
T ParameterValues::payloadOr(const std::string& name, T defaultValue) const {
    auto it = values_.find(name);
    if (it == values_.end()) return defaultValue;
    const Case* payload = it->second.getIf<Case>();
    return payload ? payload->value : defaultValue;
}

double ParameterValues::floatValue(const std::string& name, double defaultValue) const {
    return payloadOr<ParameterValue::Float>(name, defaultValue);
}

std::int64_t ParameterValues::intValue(const std::string& name, std::int64_t defaultValue) const {
    return payloadOr<ParameterValue::Int>(name, defaultValue);
}

bool ParameterValues::boolValue(const std::string& name, bool defaultValue) const {
    return payloadOr<ParameterValue::Bool>(name, defaultValue);
}

std::vector<std::string> ParameterValues::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    // The map's iteration order is unspecified, so sorting makes the result repeatable.
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace CoreMediaPlus
