#include "EffectsEngine/TitleRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Imaging/PaintedBounds.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Text/TextCanvas.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace Text = Platform::Text;

namespace {

constexpr double wrapFraction = 0.9;
constexpr double backgroundMargin = 8;
constexpr double shadowAlpha = 0.7;
// Beyond this a title has no sensible look; it is refused like any impossible input.
constexpr double maxFontPixels = 1.0e5;

Imaging::Image transparentImage(TitleSize size) {
    const double width = std::isfinite(size.width) ? size.width : 0;
    const double height = std::isfinite(size.height) ? size.height : 0;
    return Imaging::Image::constantColor(Imaging::Color::clear()).cropped({0, 0, width, height});
}

bool isFinite(const TitleColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

bool hasFiniteNumbers(const TitleTemplate& t) {
    const std::array numbers{t.fontSize, t.position.x,         t.position.y,          t.scale,      t.rotation,
                             t.opacity,  t.shadowOffset.width, t.shadowOffset.height, t.shadowBlur, t.outlineWidth};
    return std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); }) &&
           isFinite(t.color) && isFinite(t.outlineColor) && (!t.backgroundColor || isFinite(*t.backgroundColor));
}

// The frame's whole pixels, when a title can be drawn on it at all.
std::optional<Imaging::PixelRect> frameBounds(const TitleTemplate& title, TitleSize size) {
    const double fontPixels = title.fontSize * title.scale;
    if (!hasFiniteNumbers(title) || !(fontPixels > 0) || fontPixels > maxFontPixels) return std::nullopt;
    if (!(size.width >= 1 && size.height >= 1)) return std::nullopt;
    if (size.width >= Text::TextCanvas::maxSide + 1 || size.height >= Text::TextCanvas::maxSide + 1)
        return std::nullopt;
    return Imaging::PixelRect{0, 0, int(size.width), int(size.height)};
}

Text::TextColor textColor(const TitleColor& c) { return {c.r, c.g, c.b, c.a}; }

Text::TextBlock textBlock(const TitleTemplate& title, double frameWidth) {
    Text::TextBlock block;
    block.text = title.text;
    block.fontFamily = title.font;
    block.fontSize = title.fontSize * title.scale;
    block.alignment = title.alignment == TextAlignment::center  ? Text::TextAlignment::center
                      : title.alignment == TextAlignment::right ? Text::TextAlignment::right
                                                                : Text::TextAlignment::left;
    block.wrapWidth = wrapFraction * frameWidth;
    return block;
}

TitleLayoutBox textBoxFor(const TitleTemplate& title, TitleSize size, const Text::TextLayout& layout) {
    const double width = std::ceil(layout.width());
    const double height = std::ceil(layout.height());
    const double anchorX = title.position.x * size.width;
    const double anchorY = title.position.y * size.height;
    double left = anchorX;
    if (title.alignment == TextAlignment::center) left = anchorX - width / 2;
    if (title.alignment == TextAlignment::right) left = anchorX - width;
    return {left, anchorY - height / 2, width, height};
}

// The outline's stroke: outlineWidth is half of it, in percent of the font size.
double outlineStrokeWidth(const TitleTemplate& title, double fontPixels) {
    return title.outlineEnabled ? std::max(0.0, 2 * title.outlineWidth / 100 * fontPixels) : 0;
}

// How far anything the title draws may reach beyond its text box: glyphs overhanging their logical box
// (italics, stacked marks), the background margin, the outline, and the shadow's offset and blur. Layers are clipped to
// this, which keeps them small on a large frame.
double drawingReach(const TitleTemplate& title, double fontPixels) {
    double reach = backgroundMargin;
    const double outlineHalf = outlineStrokeWidth(title, fontPixels) / 2;
    reach = std::max(reach, outlineHalf);
    if (title.shadowEnabled)
        reach = std::max(reach, outlineHalf + std::hypot(title.shadowOffset.width, title.shadowOffset.height) +
                                    1.5 * std::max(0.0, title.shadowBlur));
    return reach + fontPixels / 2 + 2;
}

}  // namespace

std::optional<TitleRenderer::Placement> TitleRenderer::placement(const TitleTemplate& title, TitleSize size) const {
    if (!frameBounds(title, size)) return std::nullopt;
    std::array<std::uint8_t, 4> pixel{};
    Text::TextCanvas canvas(pixel.data(), 1, 1, 4);
    const Text::TextLayout layout = canvas.layout(textBlock(title, size.width));
    return Placement{textBoxFor(title, size, layout), layout.fontFamily()};
}

namespace {

// The frame's pixels that the title can touch: its clip region turned about the anchor, bounded by the frame.
Imaging::PixelRect drawnPixels(const Text::TextRect& clip, Text::TextPoint anchor, double rotation,
                               const Imaging::PixelRect& frame) {
    const auto turn = Imaging::AffineTransform::translation(-anchor.x, -anchor.y)
                          .concatenating(Imaging::AffineTransform::rotation(rotation))
                          .concatenating(Imaging::AffineTransform::translation(anchor.x, anchor.y));
    const Imaging::Rect turned = turn.apply(Imaging::Rect{clip.x, clip.y, clip.width, clip.height});
    return Imaging::PixelRect::enclosing(turned).intersection(frame);
}

}  // namespace

Imaging::Image TitleRenderer::render(const TitleTemplate& title, TitleSize size) const {
    const auto bounds = frameBounds(title, size);
    if (!bounds) return transparentImage(size);

    const double fontPixels = title.fontSize * title.scale;
    const Text::TextPoint anchor{title.position.x * size.width, title.position.y * size.height};
    // Lay out first on a scratch canvas: the box decides which part of the frame the title needs memory for.
    std::array<std::uint8_t, 4> scratch{};
    Text::TextCanvas measuring(scratch.data(), 1, 1, 4);
    const Text::TextLayout layout = measuring.layout(textBlock(title, size.width));
    const TitleLayoutBox box = textBoxFor(title, size, layout);
    const double reach = drawingReach(title, fontPixels);
    const Text::TextRect clip{box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach};
    const Imaging::PixelRect region = drawnPixels(clip, anchor, title.rotation, *bounds);
    if (region.isEmpty()) return transparentImage(size);

    Imaging::PixelBuffer pixels(region.width, region.height, Imaging::PixelFormat::bgra8,
                                Imaging::AlphaMode::premultiplied);
    if (!Text::TextCanvas::canDrawInto(pixels.width(), pixels.height(), pixels.bytesPerRow()))
        return transparentImage(size);
    {
        Text::TextCanvas canvas(pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow(),
                                {double(region.x), double(region.y)});
        const Text::TextPoint origin{box.x, box.y};

        canvas.save();
        if (title.rotation != 0) canvas.rotate(title.rotation, anchor);
        canvas.clip(clip);

        const bool fadeAsOne = title.opacity < 1;
        if (fadeAsOne) canvas.beginLayer();
        if (title.backgroundColor)
            canvas.fillRect({box.x - backgroundMargin, box.y - backgroundMargin, box.width + 2 * backgroundMargin,
                             box.height + 2 * backgroundMargin},
                            textColor(*title.backgroundColor));
        if (title.shadowEnabled) canvas.beginLayer();
        if (title.outlineEnabled)
            canvas.strokeText(layout, origin, textColor(title.outlineColor), outlineStrokeWidth(title, fontPixels));
        canvas.fillText(layout, origin, textColor(title.color));
        if (title.shadowEnabled)
            canvas.endLayerWithShadow({title.shadowOffset.width, title.shadowOffset.height, title.shadowBlur,
                                       Text::TextColor{0, 0, 0, shadowAlpha}});
        if (fadeAsOne) canvas.endLayer(std::max(0.0, title.opacity));
        canvas.restore();
        canvas.finish();
    }
    // Cropped to what the drawing touched, the picture tells a compositor where it is transparent, so a frame under
    // it is blended only there. Whole-pixel placement keeps the pixels exact; the transparent frame under them gives
    // the frame's extent.
    const Imaging::PixelRect painted = Imaging::paintedBounds(pixels.view());
    if (painted.isEmpty()) return transparentImage(size);
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB)
        .cropped(painted.rect())
        .translated(region.x, region.y)
        .compositedOver(transparentImage(size));
}

}  // namespace EffectsEngine
