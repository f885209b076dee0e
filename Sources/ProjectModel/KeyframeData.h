#pragma once
// KeyframeData: one stored keyframe of an animated effect parameter: its time, the parameter's value there and
// how the value runs on to the next keyframe.
//
// JSON: {"time": [n, d], "value": <ParameterValue>, "interpolation": "linear" | "hold" | "bezier"}.

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"

#include <utility>

namespace ProjectModel {

struct KeyframeData {
    enum class InterpolationType { linear, hold, bezier };

    KeyframeData(CoreMediaPlus::Rational time, CoreMediaPlus::ParameterValue value, InterpolationType interpolation)
        : time(time), value(std::move(value)), interpolation(interpolation) {}

    CoreMediaPlus::Rational time;
    CoreMediaPlus::ParameterValue value;
    InterpolationType interpolation;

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
