#pragma once
// ParameterValues: the values of all parameters of one effect by parameter name, with typed getters that fall
// back to the caller's default. Effect processors read their settings through it.
//
// The getters never convert between cases: `floatValue` of an int 2 gives the default, not 2.0. Text, colour,
// point and size values are read through `get`. There is no JSON form here: holders write the name-to-value
// map as a JSON object of ParameterValue forms.

#include "CoreMediaPlus/ParameterValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace CoreMediaPlus {

class ParameterValues {
public:
    using Map = std::unordered_map<std::string, ParameterValue>;

    ParameterValues() = default;
    explicit ParameterValues(Map values) : values_(std::move(values)) {}

    /// The stored value, or nothing.
    std::optional<ParameterValue> get(const std::string& name) const;
    /// A value inserts or replaces the entry; nothing removes it (if present).
    void set(const std::string& name, std::optional<ParameterValue> value);

    /// The payload when the stored value is a float; otherwise `defaultValue`.
    double floatValue(const std::string& name, double defaultValue) const;
    /// The payload when the stored value is an int; otherwise `defaultValue`.
    std::int64_t intValue(const std::string& name, std::int64_t defaultValue) const;
    /// The payload when the stored value is a bool; otherwise `defaultValue`.
    bool boolValue(const std::string& name, bool defaultValue) const;

    /// Every name, sorted ascending by byte value (so "A" comes before "a").
    std::vector<std::string> allKeys() const;

private:
    template <class Case, class T>
    T payloadOr(const std::string& name, T defaultValue) const;

    Map values_;
};

}  // namespace CoreMediaPlus
