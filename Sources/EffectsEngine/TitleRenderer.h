#pragma once
// TitleRenderer: draws a TitleTemplate into a transparent picture of the output frame's size, ready to be
// composited over the frame.
//
// The text is laid out in the template's font at fontSize × scale pixels, wrapping where it is wider than
// 90 % of the frame. Its box (width and height rounded up to whole pixels) sits on the anchor as the alignment
// says, vertically centred on it. Under the text, in this order: the background colour fills the box grown by
// 8 pixels on every side; a soft shadow (black at alpha 0.7, blurred with a Gaussian of half the blur radius,
// offset in picture pixels) falls from the outline and the text together, not from the box; the outline
// strokes the glyphs with a line of 2 × outlineWidth percent of the font size, the text's fill covering its
// inner half. Everything turns with `rotation` about the anchor and is painted at `opacity` as one layer.
//
// The picture has the extent (0, 0, width, height); the title's pixels (8-bit sRGB) cover only the part of
// the frame it can touch, so a small title on a large frame stays cheap to draw and to composite. It never
// fails: a font size of 0 or less (or above 100000 pixels), a frame narrower or lower than one pixel (or wider
// or higher than 32767), or any number of the template that is not finite gives a transparent picture. The
// shadow's blur radius is limited to 200 pixels.
//
// Stateless: one renderer may draw on several threads at once.

#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

struct TitleLayoutBox {
    double x = 0;  ///< left edge, pixels from the frame's left
    double y = 0;  ///< bottom edge, pixels from the frame's bottom
    double width = 0;
    double height = 0;
};

class TitleRenderer {
public:
    Platform::Imaging::Image render(const TitleTemplate& title, TitleSize size) const;

    /// Where the text box of `title` lies on a frame of `size`, before rotation, with the family drawn; nothing
    /// when `render` would draw nothing.
    struct Placement {
        TitleLayoutBox textBox;
        std::string fontFamily;
    };
    std::optional<Placement> placement(const TitleTemplate& title, TitleSize size) const;
};

}  // namespace EffectsEngine
