#pragma once
// KeyframeData: one stored keyframe of an animated effect parameter: its time, the parameter's value there and
// how the value runs on to the next keyframe.
//
// JSON: {"time": [n, d], "value": <ParameterValue>, "interpolation": "linear" | "hold" | "bezier"}, and for a
// Bézier keyframe its handles "outTangent" and "inTangent" ([x, y] control points of the unit timing curve), left
// out when absent: a Bézier keyframe without them (as files written before they existed have) eases in and out.

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "ProjectModel/Vector2.h"

#include <optional>

#include <utility>

namespace ProjectModel {

struct KeyframeData {
    enum class InterpolationType { linear, hold, bezier };

    KeyframeData(CoreMediaPlus::Rational time, CoreMediaPlus::ParameterValue value, InterpolationType interpolation,
                 std::optional<Vector2> outTangent = std::nullopt, std::optional<Vector2> inTangent = std::nullopt)
        : time(time),
          value(std::move(value)),
          interpolation(interpolation),
          outTangent(outTangent),
          inTangent(inTangent) {}

    CoreMediaPlus::Rational time;
    CoreMediaPlus::ParameterValue value;
    InterpolationType interpolation;
    std::optional<Vector2> outTangent;
    std::optional<Vector2> inTangent;

    friend bool operator==(const KeyframeData&, const KeyframeData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static KeyframeData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::KeyframeData::InterpolationType> {
    static constexpr std::string_view typeName = "InterpolationType";
    static constexpr auto names = std::to_array<std::string_view>({"linear", "hold", "bezier"});
};
