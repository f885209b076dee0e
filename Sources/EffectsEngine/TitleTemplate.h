#pragma once
// TitleTemplate: how one title looks — its text, font, size, colours, placement, alignment, transform,
// opacity, drop shadow and outline. A plain value; TitleRenderer draws it.
//
// Placement: `position` is the anchor as a fraction of the frame (x from the left edge, y from the bottom
// edge); `alignment` says which point of the text box sits on it horizontally (its left edge, centre or right
// edge) and also aligns the lines within the box; the box's vertical centre is always on the anchor. Sizes and
// offsets are in pixels of the output frame; `fontSize` is multiplied by `scale`. `rotation` is in radians,
// counter-clockwise about the anchor. `outlineWidth` is half the stroke width, in percent of the font size.
// A colour is four numbers r, g, b, a from 0 to 1 (sRGB-encoded, straight alpha).
//
// The font is a request: the installed family that fontconfig matches best is drawn, and the presets hold the
// family that is drawn on this machine for their request, "Helvetica Neue".
//
// JSON: one flat object — "text", "font", "fontSize", "colorR/G/B/A", "hasBgColor", "bgColorR/G/B/A" (only
// when it has a background colour), "positionX/Y", "alignment" ("left", "center" or "right"), "scale",
// "rotation", "opacity", "shadowEnabled", "shadowOffsetW/H", "shadowBlur", "outlineEnabled",
// "outlineColorR/G/B/A", "outlineWidth". Reading requires every key but the four "bgColor" keys, which are read
// only when "hasBgColor" is true; other keys are ignored. A missing key, a value of the wrong type or an
// unknown alignment throws `Platform::Core::Json::DecodeError`.

#include <optional>
#include <string>
#include <string_view>

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "Platform/Core/Json.h"

namespace EffectsEngine {

enum class TextAlignment { left, center, right };

}  // namespace EffectsEngine

template <>
struct CoreMediaPlus::EnumCases<EffectsEngine::TextAlignment> {
    static constexpr std::string_view typeName = "TextAlignment";
    static constexpr auto names = std::to_array<std::string_view>({"left", "center", "right"});
};

namespace EffectsEngine {

using TitleColor = CoreMediaPlus::ParameterValue::Color;
using TitlePoint = CoreMediaPlus::ParameterValue::Point;
using TitleSize = CoreMediaPlus::ParameterValue::Size;

struct TitleTemplate {
    std::string text;
    std::string font;
    double fontSize = 0;
    TitleColor color{1, 1, 1, 1};
    std::optional<TitleColor> backgroundColor;
    TitlePoint position;
    TextAlignment alignment = TextAlignment::left;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    bool shadowEnabled = false;
    TitleSize shadowOffset;
    double shadowBlur = 0;
    bool outlineEnabled = false;
    TitleColor outlineColor{0, 0, 0, 1};
    double outlineWidth = 0;

    /// The family the presets ask for.
    static constexpr std::string_view presetFontRequest = "Helvetica Neue";

    /// Lower left, on a translucent black box, with a soft shadow: font size 36 at (0.05, 0.15), left-aligned.
    static TitleTemplate lowerThird(std::string text);
    /// In the middle, with a shadow and a translucent black outline: font size 72 at (0.5, 0.5), centred.
    static TitleTemplate centerTitle(std::string text);
    /// Centred on the bottom edge, plain: font size 28 at (0.5, 0).
    static TitleTemplate creditsCrawl(std::string text);

    /// A copy with only the text replaced.
    TitleTemplate withText(std::string newText) const;

    Platform::Core::Json::Value toJson() const;
    static TitleTemplate fromJson(const Platform::Core::Json::Value& json);

    friend bool operator==(const TitleTemplate&, const TitleTemplate&) = default;
};

/// The three presets, by name ("lowerThird", "centerTitle", "creditsCrawl").
enum class TitlePreset { lowerThird, centerTitle, creditsCrawl };

/// The preset's template with `text`: the same as the TitleTemplate operation of the same name.
TitleTemplate makeTemplate(TitlePreset preset, std::string text);

}  // namespace EffectsEngine

template <>
struct CoreMediaPlus::EnumCases<EffectsEngine::TitlePreset> {
    static constexpr std::string_view typeName = "TitlePreset";
    static constexpr auto names = std::to_array<std::string_view>({"lowerThird", "centerTitle", "creditsCrawl"});
};
