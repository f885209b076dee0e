#pragma once
// CoreMediaPlus::ColorSpace: the colour space a stream's VideoParams and the project settings name. Not
// Platform::Imaging::ColorSpace, the encoding of a pixel buffer's numbers: nothing converts one into the other.
//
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
