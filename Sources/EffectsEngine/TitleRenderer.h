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
// The drawing puts the anchor on a grid of quarter pixels (an eighth of a pixel at most from where the template
// says, as text renderers place glyphs). A title is then drawn once for each quarter-pixel phase of its anchor and
// moved by whole pixels, which moves pixels exactly: a title that only moves (a roll, a crawl, a keyframed
// position) is placed, not drawn again, frame after frame (`draw`, `placed`). A title that would need more memory
// than its frame is drawn for its place on the frame alone. The drawing is made at full opacity and the title's
// opacity scales its alpha as it is placed, so a fade does not draw again either.
//
// The picture has the extent (0, 0, width, height); the title's pixels (8-bit sRGB) cover only the part of
// the frame it can touch, so a small title on a large frame stays cheap to draw and to composite. It never
// fails: a font size of 0 or less (or above 100000 pixels), a frame narrower or lower than one pixel (or wider
// or higher than 32767), or any number of the template that is not finite gives a transparent picture. The
// shadow's blur radius is limited to 200 pixels.
//
// Stateless: one renderer may draw on several threads at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Text/TurnedLayers.h"

namespace EffectsEngine {

struct TitleLayoutBox {
    double x = 0;  ///< left edge, pixels from the frame's left
    double y = 0;  ///< bottom edge, pixels from the frame's bottom
    double width = 0;
    double height = 0;
};

/// Where a drawing puts the anchor: wholeX + quarterX / 4 pixels from the frame's left, wholeY + quarterY / 4 from
/// its bottom; quarters run from 0 to 3.
struct TitleAnchorPixel {
    int wholeX = 0;
    int wholeY = 0;
    int quarterX = 0;
    int quarterY = 0;
    friend bool operator==(const TitleAnchorPixel&, const TitleAnchorPixel&) = default;
};

/// A title drawn once, to be put on frames.
struct TitleDrawing {
    /// With `movableFrom`: the title drawn with its anchor's whole pixel at the origin, to be moved by whole pixels
    /// (`TitleRenderer::placed`). Without: the title on its frame. Either at full opacity.
    Platform::Imaging::Image picture;
    /// Where the anchor was when the title was drawn; set when the drawing may be moved.
    std::optional<TitleAnchorPixel> movableFrom;
    /// The memory the drawn pixels take.
    std::size_t bytes = 0;
};

/// The outline and the shadow of the title a renderer drew last, kept so that a title whose drawings differ only in
/// the text's colour (a keyframed colour of one alpha) is not stroked and blurred again for each one: such a drawing
/// starts from the kept outline, fills the text and lays it over the kept shadow, and gives the same pixels. Kept once
/// the same title but for its colour has been drawn twice in a row, so titles that change in other ways pay nothing for
/// it. Thread-safe; one keeper per title, held by whoever draws it frame after frame (TitlePictureCache).
class TitleOutlineKeeper {
public:
    TitleOutlineKeeper();
    ~TitleOutlineKeeper();
    TitleOutlineKeeper(const TitleOutlineKeeper&) = delete;
    TitleOutlineKeeper& operator=(const TitleOutlineKeeper&) = delete;

    /// The memory the kept outline and shadow take (0 when none are kept).
    std::size_t bytes() const;
    /// Keeps at most `bytes` from now on: what is kept beyond it is let go, and a title whose outline and shadow
    /// would take more is drawn in full each time (until another title is drawn).
    void limit(std::size_t bytes);

    struct Implementation;  // the renderer's own

private:
    friend class TitleRenderer;
    std::unique_ptr<Implementation> implementation_;
};

/// A title drawn unturned with its parts kept apart — the background box, the shadow's coverage, the layer of outline
/// and text — to be turned about its anchor by resampling (`TitleRenderer::turned`), for a title whose turn changes
/// every frame. Drawn at full opacity with the anchor at (0, 0); empty parts where the title draws none.
struct UnturnedTitle {
    Platform::Text::UnturnedPixels box;
    Platform::Text::UnturnedPixels shadow;
    Platform::Text::UnturnedPixels layer;
    std::size_t bytes() const { return box.byteCount() + shadow.byteCount() + layer.byteCount(); }
};

class TitleRenderer {
public:
    Platform::Imaging::Image render(const TitleTemplate& title, TitleSize size) const;

    /// The title drawn once, at full opacity whatever its own: `placed(draw(t, s), at, t.opacity, s)`, `at` being
    /// `*anchorPixel(t, s)` for a movable drawing, is what `render(t, s)` gives.
    /// With `outlines`, an outline kept there may be drawn from (and this drawing's kept); the pixels are the same.
    TitleDrawing draw(const TitleTemplate& title, TitleSize size, TitleOutlineKeeper* outlines = nullptr) const;
    /// Where a drawing of `title` puts its anchor on a frame of `size`; nothing when the anchor is beyond
    /// ±2^28 pixels (such a title is drawn for its place on the frame, not moved).
    static std::optional<TitleAnchorPixel> anchorPixel(const TitleTemplate& title, TitleSize size);
    /// A drawing put on a frame of `size` at `opacity` (nothing at 0 or less, as drawn at 1 or more): a movable one
    /// with its anchor at `at` (whose quarters are the drawing's own); `at` is not read for one that is not.
    static Platform::Imaging::Image placed(const TitleDrawing& drawing, const TitleAnchorPixel& at, double opacity,
                                           TitleSize size);

    /// The title's parts drawn unturned, for `turned`: what decides them is the title but its rotation, position and
    /// opacity, and the frame's size. Nothing when the unturned title would take more memory than its frame (such a
    /// title is drawn turned instead).
    std::shared_ptr<const UnturnedTitle> drawUnturned(const TitleTemplate& title, TitleSize size) const;
    /// `unturned` (drawn by `drawUnturned` for this title but its rotation, position and opacity) turned by the
    /// title's rotation about its anchor, its shadow then moved by its offset, put on a frame of `size` at the title's
    /// opacity: `render(title, size)` up to resampling.
    static Platform::Imaging::Image turned(const UnturnedTitle& unturned, const TitleTemplate& title, TitleSize size);

    /// Where the text box of `title` lies on a frame of `size`, before rotation, with the family drawn; nothing
    /// when `render` would draw nothing.
    struct Placement {
        TitleLayoutBox textBox;
        std::string fontFamily;
    };
    std::optional<Placement> placement(const TitleTemplate& title, TitleSize size) const;
};

}  // namespace EffectsEngine
