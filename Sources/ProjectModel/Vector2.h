#pragma once
// Vector2: a pair of doubles (x, y), the form of a clip's position and scale. JSON: [x, y], exactly two numbers.

#include "Platform/Core/Json.h"

namespace ProjectModel {

struct Vector2 {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Vector2&, const Vector2&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` unless the value is an array of exactly two numbers.
    static Vector2 fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
