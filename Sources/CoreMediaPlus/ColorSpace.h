#pragma once
// The colour space of a video stream. A named enumeration (see NamedEnum.h); note the mixed capitalisation of
// the names ("sRGB", "acescg", "acesCCT"): text must match exactly.

#include "CoreMediaPlus/NamedEnum.h"

namespace CoreMediaPlus {

enum class ColorSpace { sRGB, rec709, rec2020, p3, acescg, acesCCT, sLog3, logC, vLog };

template <>
struct EnumCases<ColorSpace> {
    static constexpr std::string_view typeName = "ColorSpace";
    static constexpr auto names = std::to_array<std::string_view>(
        {"sRGB", "rec709", "rec2020", "p3", "acescg", "acesCCT", "sLog3", "logC", "vLog"});
};

}  // namespace CoreMediaPlus
