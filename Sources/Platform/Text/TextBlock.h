#pragma once
// What the text layer draws: a block of plain text in one font, size and alignment, and the colours it is
// painted with.
//
// Text is plain: markup characters ("<", "&") are drawn as they are, never interpreted. Line breaks ("\n")
// start new lines; bytes that are not valid UTF-8 are drawn as U+FFFD.

#include <string>

namespace Platform::Text {

enum class TextAlignment { left, center, right };

/// sRGB-encoded components with straight alpha, 0…1.
struct TextColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const TextColor&, const TextColor&) = default;
};

struct TextBlock {
    std::string text;
    /// A request: the installed family that fontconfig matches best is drawn (see FontMatching.h).
    std::string fontFamily;
    /// Em size in pixels.
    double fontSize = 12;
    /// Where each line sits within the block's width.
    TextAlignment alignment = TextAlignment::left;
    /// Lines wider than this wrap, at word boundaries where there are any; 0 or less: no wrapping.
    double wrapWidth = 0;
};

/// Canvas coordinates: origin at the bottom left of the picture, y up, in pixels.
struct TextPoint {
    double x = 0;
    double y = 0;
};

struct TextRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

/// The pixels of a drawing's memory that it wrote: (x, y) the top-left one, counted from the memory's top-left
/// corner (row 0 at the top).
struct WrittenPixels {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

}  // namespace Platform::Text
