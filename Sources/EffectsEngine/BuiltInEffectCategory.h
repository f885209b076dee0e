#pragma once
// BuiltInEffectCategory: the effects browser's groups of built-in effects. A named enumeration: its text
// and JSON form is the case name (CoreMediaPlus::rawValue / fromRawValue / enumToJson / enumFromJson), and
// `allCases` lists the cases in this order. No catalogue row uses `stylize` or `distortion` yet; the browser
// still offers them.

#include "CoreMediaPlus/NamedEnum.h"

namespace EffectsEngine {

enum class BuiltInEffectCategory { colorCorrection, blur, sharpen, stylize, distortion, keying };

}  // namespace EffectsEngine

template <>
struct CoreMediaPlus::EnumCases<EffectsEngine::BuiltInEffectCategory> {
    static constexpr std::string_view typeName = "BuiltInEffectCategory";
    static constexpr auto names =
        std::to_array<std::string_view>({"colorCorrection", "blur", "sharpen", "stylize", "distortion", "keying"});
};
