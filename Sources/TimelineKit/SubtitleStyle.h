#pragma once
// SubtitleStyle: the look of one subtitle cue — font, size, text colour, an optional box behind the
// text, vertical placement and horizontal alignment, bold and italic. Values are not checked or
// clamped. `SubtitleStyle::defaultStyle()` is the look new cues get: white 24-point "Helvetica Neue"
// at the bottom centre on a black box at 60 % opacity (a style built without a background has no box).

#include "CoreMediaPlus/NamedEnum.h"

#include <optional>
#include <string>
#include <utility>

namespace TimelineKit {

enum class SubtitlePosition { top, center, bottom };
enum class SubtitleAlignment { left, center, right };

/// Colour components, each meant to lie in 0…1.
struct SubtitleColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

struct SubtitleStyle {
    SubtitleStyle(std::string fontName, double fontSize, SubtitleColor textColor,
                  std::optional<SubtitleColor> backgroundColor, SubtitlePosition position, SubtitleAlignment alignment,
                  bool isBold, bool isItalic)
        : fontName(std::move(fontName)),
          fontSize(fontSize),
          textColor(textColor),
          backgroundColor(backgroundColor),
          position(position),
          alignment(alignment),
          isBold(isBold),
          isItalic(isItalic) {}
    /// The same without a background box.
    SubtitleStyle(std::string fontName, double fontSize, SubtitleColor textColor, SubtitlePosition position,
                  SubtitleAlignment alignment, bool isBold, bool isItalic)
        : SubtitleStyle(std::move(fontName), fontSize, textColor, std::nullopt, position, alignment, isBold, isItalic) {
    }

    /// The default look, made once on first use.
    static const SubtitleStyle& defaultStyle();

    std::string fontName;
    double fontSize;  ///< points
    SubtitleColor textColor;
    std::optional<SubtitleColor> backgroundColor;  ///< none: no box
    SubtitlePosition position;
    SubtitleAlignment alignment;
    bool isBold;
    bool isItalic;
};

}  // namespace TimelineKit

template <>
struct CoreMediaPlus::EnumCases<TimelineKit::SubtitlePosition> {
    static constexpr std::string_view typeName = "SubtitlePosition";
    static constexpr auto names = std::to_array<std::string_view>({"top", "center", "bottom"});
};

template <>
struct CoreMediaPlus::EnumCases<TimelineKit::SubtitleAlignment> {
    static constexpr std::string_view typeName = "SubtitleAlignment";
    static constexpr auto names = std::to_array<std::string_view>({"left", "center", "right"});
};
