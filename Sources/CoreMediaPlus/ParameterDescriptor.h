#pragma once
// ParameterDescriptor: the schema of one effect parameter (its kind, its key, the label shown to the user, its
// default and, for numbers, its range), from which the user interface builds its controls.
//
// A tagged value with seven cases, in this order: float, int, bool, color, point, choice, string. Every case
// starts with `name` (the key in ParameterValues) and `displayName`. Nothing checks that a default lies within
// min and max or that `defaultIndex` lies within `options`. There is deliberately no equality.
//
// JSON: {"<case>": {"name": ..., "displayName": ..., <the case's other fields under their names>}}.

#include "Platform/Core/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace CoreMediaPlus {

class ParameterDescriptor {
public:
    struct Float {
        std::string name, displayName;
        double defaultValue = 0.0, min = 0.0, max = 0.0;
    };
    struct Int {
        std::string name, displayName;
        std::int64_t defaultValue = 0, min = 0, max = 0;
    };
    struct Bool {
        std::string name, displayName;
        bool defaultValue = false;
    };
    struct Color {
        std::string name, displayName;
        double defaultR = 0.0, defaultG = 0.0, defaultB = 0.0, defaultA = 0.0;
    };
    struct Point {
        std::string name, displayName;
        double defaultX = 0.0, defaultY = 0.0;
    };
    struct Choice {
        std::string name, displayName;
        std::vector<std::string> options;
        std::int64_t defaultIndex = 0;  ///< index into `options`
    };
    struct String {
        std::string name, displayName;
        std::string defaultValue;
    };

    using Payload = std::variant<Float, Int, Bool, Color, Point, Choice, String>;
    /// JSON case names, indexed like `Payload`.
    static constexpr std::array<std::string_view, 7> caseNames{"float", "int",    "bool",  "color",
                                                               "point", "choice", "string"};

    template <class T>
    requires std::is_constructible_v<Payload, T&&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, ParameterDescriptor>)ParameterDescriptor(T&& payload)
        : payload_(std::forward<T>(payload)) {}

    const std::string& name() const;
    const std::string& displayName() const;

    std::size_t caseIndex() const { return payload_.index(); }
    std::string_view caseName() const { return caseNames[payload_.index()]; }
    const Payload& payload() const { return payload_; }

    /// The payload when this descriptor is of case `T`, otherwise null.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&payload_);
    }

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError`: typeMismatch "Invalid number of keys found, expected one." for
    /// an object with no case key or several; the reader's own error for a missing field or a wrong JSON type.
    static ParameterDescriptor fromJson(const Platform::Core::Json::Value& json);

private:
    Payload payload_;
};

}  // namespace CoreMediaPlus
