#pragma once
// SubtitleCueData: one stored subtitle cue of a subtitle track: its identity, text, times and look.
//
// JSON: {"id", "text", "startTime": [n, d], "endTime": [n, d], "style": {"fontName", "fontSize", "textColor":
// {"r", "g", "b", "a"}, "backgroundColor" (absent: no box), "position": "top" | "center" | "bottom",
// "alignment": "left" | "center" | "right", "isBold", "isItalic"}}.
#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <optional>
#include <string>

namespace ProjectModel {

struct SubtitleColorData {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
    friend bool operator==(const SubtitleColorData&, const SubtitleColorData&) = default;
    Platform::Core::Json::Value toJson() const;
    static SubtitleColorData fromJson(const Platform::Core::Json::Value& json);
};

struct SubtitleStyleData {
    enum class Position { top, center, bottom };
    enum class Alignment { left, center, right };

    std::string fontName;
    double fontSize = 0.0;
    SubtitleColorData textColor;
    std::optional<SubtitleColorData> backgroundColor;
    Position position = Position::bottom;
    Alignment alignment = Alignment::center;
    bool isBold = false;
    bool isItalic = false;

    friend bool operator==(const SubtitleStyleData&, const SubtitleStyleData&) = default;
    Platform::Core::Json::Value toJson() const;
    static SubtitleStyleData fromJson(const Platform::Core::Json::Value& json);
};

struct SubtitleCueData {
    Platform::Core::Uuid id;
    std::string text;
    CoreMediaPlus::Rational startTime;
    CoreMediaPlus::Rational endTime;
    SubtitleStyleData style;

    friend bool operator==(const SubtitleCueData&, const SubtitleCueData&) = default;
    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static SubtitleCueData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::SubtitleStyleData::Position> {
    static constexpr std::string_view typeName = "SubtitlePosition";
    static constexpr auto names = std::to_array<std::string_view>({"top", "center", "bottom"});
};

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::SubtitleStyleData::Alignment> {
    static constexpr std::string_view typeName = "SubtitleAlignment";
    static constexpr auto names = std::to_array<std::string_view>({"left", "center", "right"});
};
