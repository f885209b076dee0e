#pragma once
// ParameterValue: one typed value of an effect parameter, as stored in projects, carried by keyframes and
// commands, and handed to plug-ins.
//
// A tagged value with seven cases, in this order (the order is the case index): float, int, bool, string, color,
// point, size. There is no conversion between cases: int 1 is not equal to float 1.0. Doubles compare
// numerically (0.0 equals -0.0, NaN equals nothing) and hash alike when equal.
//
// JSON: {"<case>": {<payload>}}, the payload under "_0" for float, int, bool and string and under its labels
// for color ("r", "g", "b", "a"), point ("x", "y") and size ("width", "height").

#include "Platform/Core/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace CoreMediaPlus {

class ParameterValue {
public:
    struct Float {
        double value = 0.0;
        friend bool operator==(const Float&, const Float&) = default;
    };
    struct Int {
        std::int64_t value = 0;
        friend bool operator==(const Int&, const Int&) = default;
    };
    struct Bool {
        bool value = false;
        friend bool operator==(const Bool&, const Bool&) = default;
    };
    struct String {
        std::string value;
        friend bool operator==(const String&, const String&) = default;
    };
    struct Color {
        double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
        friend bool operator==(const Color&, const Color&) = default;
    };
    struct Point {
        double x = 0.0, y = 0.0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Size {
        double width = 0.0, height = 0.0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    /// The cases, in case-index order.
    using Payload = std::variant<Float, Int, Bool, String, Color, Point, Size>;
    /// JSON case names, indexed like `Payload`.
    static constexpr std::array<std::string_view, 7> caseNames{"float", "int",   "bool", "string",
                                                               "color", "point", "size"};

    template <class T>
    requires std::is_constructible_v<Payload, T&&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, ParameterValue>)ParameterValue(T&& payload)
        : payload_(std::forward<T>(payload)) {}

    static ParameterValue ofFloat(double value) { return Float{value}; }
    static ParameterValue ofInt(std::int64_t value) { return Int{value}; }
    static ParameterValue ofBool(bool value) { return Bool{value}; }
    static ParameterValue ofString(std::string value) { return String{std::move(value)}; }
    static ParameterValue ofColor(double r, double g, double b, double a) { return Color{r, g, b, a}; }
    static ParameterValue ofPoint(double x, double y) { return Point{x, y}; }
    static ParameterValue ofSize(double width, double height) { return Size{width, height}; }

    std::size_t caseIndex() const { return payload_.index(); }
    std::string_view caseName() const { return caseNames[payload_.index()]; }
    const Payload& payload() const { return payload_; }

    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(payload_);
    }
    /// The payload when this value is of case `T`, otherwise null.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&payload_);
    }

    friend bool operator==(const ParameterValue&, const ParameterValue&) = default;

    /// The case index, then the payload fields in declaration order.
    std::size_t hashValue() const;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError`: typeMismatch "Invalid number of keys found, expected one." for
    /// an object with no case key or several; the reader's own error for a missing payload key or a payload of the
    /// wrong JSON type (an int payload must be a JSON integer within signed 64 bits).
    static ParameterValue fromJson(const Platform::Core::Json::Value& json);

private:
    Payload payload_;
};

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::ParameterValue> {
    std::size_t operator()(const CoreMediaPlus::ParameterValue& value) const { return value.hashValue(); }
};
