#pragma once
// TextCanvas: styled text, boxes and soft shadows drawn into 8-bit pixel memory (Pango lays the text out, FreeType
// rasterises its glyph outlines, Cairo paints).
//
// The pixels are the caller's: `width` × `height` pixels of premultiplied BGRA (sRGB-encoded, byte order
// B, G, R, A), row 0 at the top, rows exactly 4 × width bytes apart. The canvas leaves them transparent where
// nothing is drawn (it clears them as it first draws onto them, or as it finishes): a layer with its shadow, the
// canvas's first drawing, writes every pixel it covers, and the rest need no clearing twice.
// A canvas told to `writeOnlyWhatIsDrawn` leaves the pixels outside `writtenPixels` as they were instead.
// Coordinates are in pixels of the picture being drawn, with the origin at its bottom left and y up, whatever the
// memory order. The memory may hold just a window of that picture — the pixels from
// `windowOrigin` (the window's lower-left corner) on — so a small title on a large frame needs only the
// memory it covers; drawing outside the window is cut off.
//
// Drawing goes into layers: `beginLayer` starts one, `endLayer` paints it onto what lies below at an
// opacity (so overlapping parts inside one layer do not show through each other), and `endLayerWithShadow`
// first paints the layer's own soft shadow — its coverage blurred, offset in picture pixels (not turned
// with `rotate`) and tinted — then the layer. A clip set before `beginLayer` also bounds the layer's
// memory, which keeps layers over a small title cheap on a large picture.
//
// One canvas is used by one thread at a time; canvases on different threads do not interfere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Text/TextBlock.h"
#include "Platform/Text/TurnedLayers.h"

namespace Platform::Text {

struct KeptOutlines;

/// Laid-out text: its size and the font family it is drawn with. Made by `TextCanvas::layout`; every canvas
/// lays out alike, so a layout made by one canvas (a small scratch one, say) may be drawn on another.
class TextLayout {
public:
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;
    ~TextLayout();

    /// The logical size of the block: the widest line, and every line's height with its leading. An empty text
    /// measures 0 × 0.
    double width() const;
    double height() const;
    const std::string& fontFamily() const;

private:
    friend class TextCanvas;
    struct Implementation;
    explicit TextLayout(std::unique_ptr<Implementation> implementation);
    std::unique_ptr<Implementation> implementation_;
};

/// Pixels kept from a drawing to start an alike one from: an open layer as it stood at some point
/// (`TextCanvas::keptLayer`, for `TextCanvas::beginLayer(const TextLayerPixels&)`: what was drawn into the layer up to
/// then is not drawn again), or a canvas with a layer's shadow painted (`TextCanvas::endLayerWithShadow`, for
/// `TextCanvas::endLayerOverShadow`). Empty when there was no layer or nothing was drawn in it.
class TextLayerPixels {
public:
    bool isEmpty() const { return bytes_.empty(); }
    std::size_t byteCount() const { return bytes_.size(); }

private:
    friend class TextCanvas;
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
    int bytesPerRow_ = 0;
    double offsetX_ = 0;
    double offsetY_ = 0;
};

struct TextShadow {
    double offsetX = 0;  ///< pixels to the right
    double offsetY = 0;  ///< pixels up
    /// Twice the standard deviation of the Gaussian blur, in pixels; at most `maxBlurRadius` is used.
    double blurRadius = 0;
    static constexpr double maxBlurRadius = 200;
    TextColor color{0, 0, 0, 1};
};

class TextCanvas {
public:
    /// True when a canvas can draw into memory of this shape: both sides from 1 to `maxSide`, and
    /// `bytesPerRow` equal to 4 × width.
    static bool canDrawInto(int width, int height, std::ptrdiff_t bytesPerRow);
    static constexpr int maxSide = 32767;

    /// Throws std::invalid_argument when `canDrawInto` is false for the shape or `pixels` is null.
    TextCanvas(std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow, TextPoint windowOrigin = {});
    ~TextCanvas();
    TextCanvas(const TextCanvas&) = delete;
    TextCanvas& operator=(const TextCanvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    /// Text that fits its wrap width unwrapped is drawn from glyph outlines laid out once for its words, font and
    /// alignment at a reference size (the power of two at or above its size) and scaled, so text whose size changes
    /// is not laid out, shaped and rasterised from its font again; other text is laid out at its size. Such text is
    /// stroked from its outlines stroked once at the reference size (for the two line widths used last), scaled and
    /// turned: the stroke of the text's size up to a little anti-aliasing.
    TextLayout layout(const TextBlock& block);
    /// Lets go of every kept outline (they are kept for the 32 texts drawn last, 16 MB at most, and each text's
    /// strokes for two line widths beside them, outside that bound): later text is laid out anew.
    static void forgetKeptOutlines();

    /// Saves and restores the transform and the clip.
    void save();
    void restore();
    /// Turns what is drawn next by `radians` counter-clockwise about `centre`.
    void rotate(double radians, TextPoint centre);
    /// Limits what is drawn next to `rect` (in the current, possibly turned, coordinates).
    void clip(const TextRect& rect);

    void beginLayer();
    /// A layer that starts as `kept` rather than transparent, when `kept` is the same memory as this layer's (a
    /// canvas of the same shape and window, turned and clipped alike); otherwise, and for empty `kept`, a transparent
    /// layer, and false.
    bool beginLayer(const TextLayerPixels& kept);
    /// The open layer's pixels as they stand; empty when no layer is open or nothing is drawn in it.
    TextLayerPixels keptLayer();
    void endLayer(double opacity);
    /// Paints the layer's shadow, then the layer. With `shadowed`, keeps there the canvas's pixels as they stand with
    /// the shadow painted, before the layer.
    void endLayerWithShadow(const TextShadow& shadow, TextLayerPixels* shadowed = nullptr);
    /// Ends the layer over `shadowed` — pixels kept by `endLayerWithShadow` on a canvas of the same shape, under a
    /// layer of the same coverage with the same shadow — instead of working the shadow out again. False, doing
    /// nothing, when they do not fit this canvas.
    bool endLayerOverShadow(const TextLayerPixels& shadowed);

    /// Paints the layer as `endLayer(1)` does and gives the coverage its shadow of `blurRadius` would have,
    /// unmoved — blurred and spread over the picture's pixels as `endLayerWithShadow` paints it — for the layer to be
    /// turned with its shadow later (TurnedLayers). Empty when nothing was drawn in the layer.
    UnturnedPixels endLayerKeepingShadow(double blurRadius);

    void fillRect(const TextRect& rect, const TextColor& color);
    /// The laid-out text with the bottom left of its logical box at `origin`, filled.
    void fillText(const TextLayout& layout, TextPoint origin, const TextColor& color);
    /// The same glyph outlines stroked with a line `lineWidth` pixels wide (half inside, half outside).
    void strokeText(const TextLayout& layout, TextPoint origin, const TextColor& color, double lineWidth);

    /// Makes every drawing so far visible in the caller's memory. Ending the canvas does it too.
    void finish();

    /// From now on the canvas leaves the pixels it can tell nothing is drawn on as they are, rather than clearing
    /// them: a picture to be cropped to what was drawn need not write (nor fault in) the rest of its memory.
    /// `writtenPixels` bounds what it wrote; outside it the memory holds what it held.
    void writeOnlyWhatIsDrawn();
    /// The pixels written so far: all of them once the canvas has cleared its memory (as it does without
    /// `writeOnlyWhatIsDrawn`, or before Cairo draws onto it); empty when nothing was.
    WrittenPixels writtenPixels() const;

private:
    TextLayout pangoLayout(const TextBlock& block, const std::string& family, const std::string& validText);
    std::shared_ptr<const KeptOutlines> keptOutlines(const std::string& validText, const std::string& family,
                                                     TextAlignment alignment, double size);

    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
    int width_;
    int height_;
    double top_;  // the picture's y at the memory's top edge
};

}  // namespace Platform::Text
