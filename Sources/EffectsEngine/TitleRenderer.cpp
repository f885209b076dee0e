#include "EffectsEngine/TitleRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Core/KeptBlocks.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/PaintedBounds.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Text/TextCanvas.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace Text = Platform::Text;

struct TitleOutlineKeeper::Implementation {
    // What decides the outline layer's pixels: the title but its text colour, the frame, the memory drawn into and
    // the anchor. A NaN anywhere matches nothing, so nothing is kept for it.
    struct Key {
        TitleTemplate title;
        TitleSize size;
        Imaging::PixelRect region;
        double anchorX = 0;
        double anchorY = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // What a drawing under one key keeps: the shadow's layer after the outline, and the canvas with the shadow
    // painted under that layer once the text is filled in (the text's colour keeps its alpha under one key, so the
    // layer's coverage and its shadow are the same).
    struct Kept {
        Text::TextLayerPixels outline;
        Text::TextLayerPixels shadowed;
        std::size_t bytes() const { return outline.byteCount() + shadowed.byteCount(); }
    };
    // For a drawing under `key`: what to start from, or whether to keep this drawing's.
    struct Use {
        std::shared_ptr<const Kept> kept;
        bool keep = false;
    };

    Use use(const Key& key) {
        const std::lock_guard lock(mutex);
        if (last && *last == key) return {kept, !kept && !tooLarge};
        last = key;
        kept.reset();
        tooLarge = false;
        return {};
    }

    void keep(const Key& key, Kept pixels) {
        if (pixels.bytes() > limit) {  // unlocked read: limit() checks again under the lock
            const std::lock_guard lock(mutex);
            if (last && *last == key) tooLarge = true;
            return;
        }
        auto made = std::make_shared<const Kept>(std::move(pixels));
        const std::lock_guard lock(mutex);
        if (last && *last == key) {
            if (made->bytes() > limit) tooLarge = true;
            else kept = std::move(made);
        }
    }

    void setLimit(std::size_t bytes) {
        const std::lock_guard lock(mutex);
        limit = bytes;
        if (kept && kept->bytes() > limit) {
            kept.reset();
            tooLarge = true;
        }
    }

    mutable std::mutex mutex;
    std::optional<Key> last;  // the title drawn last
    std::shared_ptr<const Kept> kept;
    std::atomic<std::size_t> limit = std::numeric_limits<std::size_t>::max();
    bool tooLarge = false;  // the last title's outline and shadow exceed the limit: not kept again
};

TitleOutlineKeeper::TitleOutlineKeeper() : implementation_(std::make_unique<Implementation>()) {}
TitleOutlineKeeper::~TitleOutlineKeeper() = default;

std::size_t TitleOutlineKeeper::bytes() const {
    const std::lock_guard lock(implementation_->mutex);
    return implementation_->kept ? implementation_->kept->bytes() : 0;
}

void TitleOutlineKeeper::limit(std::size_t bytes) { implementation_->setLimit(bytes); }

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

Text::TextPoint exactAnchor(const TitleTemplate& title, TitleSize size) {
    return {title.position.x * size.width, title.position.y * size.height};
}

TitleLayoutBox textBoxFor(const TitleTemplate& title, Text::TextPoint anchor, const Text::TextLayout& layout) {
    const double width = std::ceil(layout.width());
    const double height = std::ceil(layout.height());
    double left = anchor.x;
    if (title.alignment == TextAlignment::center) left = anchor.x - width / 2;
    if (title.alignment == TextAlignment::right) left = anchor.x - width;
    return {left, anchor.y - height / 2, width, height};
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

// Anchors further out than this are not put on the grid: their whole pixels could overflow the rectangles'
// arithmetic, and no title that far away reaches a frame by moving.
constexpr double maxGridAnchor = 268435456.0;  // 2^28

// What the title may draw in, with its anchor at `anchor`: the text box grown by the drawing's reach.
Text::TextRect titleClip(const TitleLayoutBox& box, const TitleTemplate& title) {
    const double reach = drawingReach(title, title.fontSize * title.scale);
    return {box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach};
}

// The pixels the title can touch: its clip region turned about the anchor.
Imaging::PixelRect reachedPixels(const Text::TextRect& clip, Text::TextPoint anchor, double rotation) {
    const auto turn = Imaging::AffineTransform::translation(-anchor.x, -anchor.y)
                          .concatenating(Imaging::AffineTransform::rotation(rotation))
                          .concatenating(Imaging::AffineTransform::translation(anchor.x, anchor.y));
    return Imaging::PixelRect::enclosing(turn.apply(Imaging::Rect{clip.x, clip.y, clip.width, clip.height}));
}

// The pixels the title can touch with its anchor at `anchor`.
Imaging::PixelRect titleRegion(const TitleTemplate& title, const Text::TextLayout& layout, Text::TextPoint anchor) {
    return reachedPixels(titleClip(textBoxFor(title, anchor, layout), title), anchor, title.rotation);
}

// Memory for title pictures. A title whose size or turn changes every frame draws a new picture every frame, and fresh
// pages cost more to fault in than the drawing; pictures of their own kind, so the render planes' blocks stay theirs.
// Never destroyed (pictures may be let go of at exit).
Platform::Core::KeptBlockPool& titlePictureMemory() {
    // 256 KiB, 64 MiB; outgrown blocks go, and fresh ones have room to grow (the picture cache lets a growing
    // title's pictures go some frames after they were drawn).
    static auto& pool =
        *new Platform::Core::KeptBlockPool({Platform::Core::smallestKeptBlock, std::size_t(1) << 26, true, true});
    return pool;
}

// Pixels of a buffer's memory (row 0 at the top) as Image::fromPixels places them (y up: the memory's top row is
// y = height − 1).
Imaging::PixelRect imageRect(const Text::WrittenPixels& pixels, int bufferHeight) {
    return {pixels.x, bufferHeight - (pixels.y + pixels.height), pixels.width, pixels.height};
}

// Where a drawing painted, among the pixels its canvas wrote (the rest of the memory was left as it was), placed as
// Image::fromPixels places the buffer.
Imaging::PixelRect paintedBoundsWithin(const Imaging::PixelBuffer& pixels, const Text::WrittenPixels& written) {
    if (written.isEmpty()) return {};
    const Imaging::ConstPixelBufferView part(
        pixels.data() + std::ptrdiff_t(written.y) * pixels.bytesPerRow() + std::ptrdiff_t(written.x) * 4, written.width,
        written.height, pixels.bytesPerRow(), pixels.format(), pixels.alphaMode());
    const Imaging::PixelRect painted = Imaging::paintedBounds(part);
    if (painted.isEmpty()) return {};
    const Imaging::PixelRect placed = imageRect(written, pixels.height());
    return {placed.x + painted.x, placed.y + painted.y, painted.width, painted.height};
}

// The title with its anchor at `anchor`, drawn into memory covering `region`: the picture, cropped to what the
// drawing touched (so a compositor blends it only there) and placed at the region, and the memory it takes.
// Nothing painted gives an empty picture.
// With `outlines`, a layer of the outline kept there for this title but for its text colour is drawn from, or this
// drawing's is kept.
std::pair<Imaging::Image, std::size_t> drawTitle(const TitleTemplate& title, const Text::TextLayout& layout,
                                                 Text::TextPoint anchor, const Imaging::PixelRect& region,
                                                 TitleSize size, TitleOutlineKeeper::Implementation* outlines) {
    const double fontPixels = title.fontSize * title.scale;
    const TitleLayoutBox box = textBoxFor(title, anchor, layout);
    const Text::TextRect clip = titleClip(box, title);
    // The outline lies in the shadow's layer, under the text's fill: that layer can start from a kept one, and the
    // shadow it casts be kept.
    std::optional<TitleOutlineKeeper::Implementation::Key> outlineKey;
    TitleOutlineKeeper::Implementation::Use outline;
    TitleOutlineKeeper::Implementation::Kept keeping;
    if (outlines && title.shadowEnabled && title.outlineEnabled) {
        TitleTemplate uncoloured = title;
        uncoloured.color = {0, 0, 0, title.color.a};
        uncoloured.position = {};  // enters the pixels only through the anchor and the region, both in the key
        outlineKey = {std::move(uncoloured), size, region, anchor.x, anchor.y};
        outline = outlines->use(*outlineKey);
    }
    const Text::TextLayerPixels* keptOutline = outline.kept ? &outline.kept->outline : nullptr;
    const Text::TextLayerPixels* keptShadow = outline.kept ? &outline.kept->shadowed : nullptr;

    Imaging::PixelBuffer pixels(region.width, region.height, Imaging::PixelFormat::bgra8,
                                Imaging::AlphaMode::premultiplied, titlePictureMemory());
    if (!Text::TextCanvas::canDrawInto(pixels.width(), pixels.height(), pixels.bytesPerRow())) return {};
    Text::WrittenPixels written;
    {
        Text::TextCanvas canvas(pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow(),
                                {double(region.x), double(region.y)});
        // The picture is cropped to what is drawn: the rest of its memory is never read, so it is not written.
        canvas.writeOnlyWhatIsDrawn();
        const Text::TextPoint origin{box.x, box.y};

        canvas.save();
        if (title.rotation != 0) canvas.rotate(title.rotation, anchor);
        canvas.clip(clip);

        if (title.backgroundColor)
            canvas.fillRect({box.x - backgroundMargin, box.y - backgroundMargin, box.width + 2 * backgroundMargin,
                             box.height + 2 * backgroundMargin},
                            textColor(*title.backgroundColor));
        const bool outlineDrawn = keptOutline && canvas.beginLayer(*keptOutline);
        if (title.shadowEnabled && !keptOutline) canvas.beginLayer();
        if (title.outlineEnabled && !outlineDrawn) {
            canvas.strokeText(layout, origin, textColor(title.outlineColor), outlineStrokeWidth(title, fontPixels));
            if (outline.keep) keeping.outline = canvas.keptLayer();
        }
        canvas.fillText(layout, origin, textColor(title.color));
        if (title.shadowEnabled && !(keptShadow && outlineDrawn && canvas.endLayerOverShadow(*keptShadow))) {
            const Text::TextShadow shadow{title.shadowOffset.width, title.shadowOffset.height, title.shadowBlur,
                                          Text::TextColor{0, 0, 0, shadowAlpha}};
            canvas.endLayerWithShadow(shadow, outline.keep ? &keeping.shadowed : nullptr);
        }
        if (outline.keep && !keeping.outline.isEmpty()) outlines->keep(*outlineKey, std::move(keeping));
        canvas.restore();
        canvas.finish();
        written = canvas.writtenPixels();
    }
    const Imaging::PixelRect painted = paintedBoundsWithin(pixels, written);
    if (painted.isEmpty()) return {};
    const std::size_t bytes = std::size_t(pixels.height()) * std::size_t(pixels.bytesPerRow());
    // Whole-pixel placement keeps the pixels exact.
    return {Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB)
                .cropped(painted.rect())
                .translated(region.x, region.y),
            bytes};
}

Text::TextLayout titleLayout(const TitleTemplate& title, TitleSize size) {
    std::array<std::uint8_t, 4> scratch{};
    Text::TextCanvas measuring(scratch.data(), 1, 1, 4);
    return measuring.layout(textBlock(title, size.width));
}

}  // namespace

std::optional<TitleRenderer::Placement> TitleRenderer::placement(const TitleTemplate& title, TitleSize size) const {
    if (!frameBounds(title, size)) return std::nullopt;
    const Text::TextLayout layout = titleLayout(title, size);
    return Placement{textBoxFor(title, exactAnchor(title, size), layout), layout.fontFamily()};
}

std::optional<TitleAnchorPixel> TitleRenderer::anchorPixel(const TitleTemplate& title, TitleSize size) {
    const Text::TextPoint anchor = exactAnchor(title, size);
    if (!(std::abs(anchor.x) < maxGridAnchor && std::abs(anchor.y) < maxGridAnchor)) return std::nullopt;
    const double quartersX = std::nearbyint(anchor.x * 4);
    const double quartersY = std::nearbyint(anchor.y * 4);
    const double wholeX = std::floor(quartersX / 4);
    const double wholeY = std::floor(quartersY / 4);
    return TitleAnchorPixel{int(wholeX), int(wholeY), int(quartersX - 4 * wholeX), int(quartersY - 4 * wholeY)};
}

TitleDrawing TitleRenderer::draw(const TitleTemplate& title, TitleSize size, TitleOutlineKeeper* outlines) const {
    const auto bounds = frameBounds(title, size);
    if (!bounds) return {transparentImage(size), std::nullopt, 0};
    const Text::TextLayout layout = titleLayout(title, size);
    const auto grid = anchorPixel(title, size);
    TitleOutlineKeeper::Implementation* kept = outlines ? outlines->implementation_.get() : nullptr;

    if (grid) {
        // Drawn about the anchor's whole pixel, unclipped by the frame, when that takes no more than the frame.
        const Text::TextPoint local{grid->quarterX / 4.0, grid->quarterY / 4.0};
        const Imaging::PixelRect region = titleRegion(title, layout, local);
        if (!region.isEmpty() && region.pixelCount() <= bounds->pixelCount() &&
            region.width <= Text::TextCanvas::maxSide && region.height <= Text::TextCanvas::maxSide) {
            auto [picture, bytes] = drawTitle(title, layout, local, region, size, kept);
            return {std::move(picture), grid, bytes};
        }
    }
    const Text::TextPoint anchor =
        grid ? Text::TextPoint{grid->wholeX + grid->quarterX / 4.0, grid->wholeY + grid->quarterY / 4.0}
             : exactAnchor(title, size);
    const Imaging::PixelRect region = titleRegion(title, layout, anchor).intersection(*bounds);
    if (region.isEmpty()) return {transparentImage(size), std::nullopt, 0};
    auto [picture, bytes] = drawTitle(title, layout, anchor, region, size, kept);
    if (picture.isEmpty()) return {transparentImage(size), std::nullopt, 0};
    return {picture.compositedOver(transparentImage(size)), std::nullopt, bytes};
}

Imaging::Image TitleRenderer::placed(const TitleDrawing& drawing, const TitleAnchorPixel& at, double opacity,
                                     TitleSize size) {
    const Imaging::Image frame = transparentImage(size);
    if (!(opacity > 0) || drawing.picture.isEmpty()) return frame;
    Imaging::Image picture = drawing.picture;
    if (drawing.movableFrom) {
        picture = picture.translated(at.wholeX, at.wholeY).cropped(frame.extent());
        if (picture.isEmpty()) return frame;
        picture = picture.compositedOver(frame);
    }
    if (opacity >= 1) return picture;
    // The whole title fades as one layer: its alpha scaled, its colours kept.
    Imaging::ColorMatrixParameters fade;
    fade.alpha = {0, 0, 0, opacity};
    return Imaging::colorMatrix(picture, fade);
}

std::shared_ptr<const UnturnedTitle> TitleRenderer::drawUnturned(const TitleTemplate& title, TitleSize size) const {
    const auto bounds = frameBounds(title, size);
    if (!bounds) return std::make_shared<const UnturnedTitle>();
    const Text::TextLayout layout = titleLayout(title, size);
    const Text::TextPoint anchor{0, 0};
    const TitleLayoutBox box = textBoxFor(title, anchor, layout);
    const Text::TextRect clip = titleClip(box, title);
    const Imaging::PixelRect region = reachedPixels(clip, anchor, 0);
    if (region.isEmpty()) return std::make_shared<const UnturnedTitle>();
    // As a movable drawing: no more memory than the frame.
    if (region.pixelCount() > bounds->pixelCount() || region.width > Text::TextCanvas::maxSide ||
        region.height > Text::TextCanvas::maxSide)
        return nullptr;

    auto drawn = std::make_shared<UnturnedTitle>();
    const std::ptrdiff_t bytesPerRow = std::ptrdiff_t(region.width) * 4;
    if (!Text::TextCanvas::canDrawInto(region.width, region.height, bytesPerRow)) return nullptr;
    std::vector<std::uint8_t> pixels(std::size_t(bytesPerRow) * std::size_t(region.height));
    const Text::TextPoint lowerLeft{double(region.x), double(region.y)};
    if (title.backgroundColor) {
        Text::TextCanvas canvas(pixels.data(), region.width, region.height, bytesPerRow, lowerLeft);
        canvas.clip(clip);
        canvas.fillRect({box.x - backgroundMargin, box.y - backgroundMargin, box.width + 2 * backgroundMargin,
                         box.height + 2 * backgroundMargin},
                        textColor(*title.backgroundColor));
        canvas.finish();
        drawn->box = Text::UnturnedPixels::ofColour(pixels.data(), region.width, region.height, bytesPerRow, lowerLeft);
    }
    {
        Text::TextCanvas canvas(pixels.data(), region.width, region.height, bytesPerRow, lowerLeft);
        canvas.clip(clip);
        canvas.beginLayer();
        const Text::TextPoint origin{box.x, box.y};
        if (title.outlineEnabled)
            canvas.strokeText(layout, origin, textColor(title.outlineColor),
                              outlineStrokeWidth(title, title.fontSize * title.scale));
        canvas.fillText(layout, origin, textColor(title.color));
        if (title.shadowEnabled) drawn->shadow = canvas.endLayerKeepingShadow(title.shadowBlur);
        else canvas.endLayer(1);
        canvas.finish();
    }
    drawn->layer = Text::UnturnedPixels::ofColour(pixels.data(), region.width, region.height, bytesPerRow, lowerLeft);
    return drawn;
}

Imaging::Image TitleRenderer::turned(const UnturnedTitle& unturned, const TitleTemplate& title, TitleSize size) {
    const auto bounds = frameBounds(title, size);
    if (!bounds) return transparentImage(size);
    const auto grid = anchorPixel(title, size);
    const Text::TextPoint anchor =
        grid ? Text::TextPoint{grid->wholeX + grid->quarterX / 4.0, grid->wholeY + grid->quarterY / 4.0}
             : exactAnchor(title, size);
    Text::TurnedLayers layers;
    layers.box = &unturned.box;
    layers.shadow = title.shadowEnabled ? &unturned.shadow : nullptr;
    layers.shadowColour = {0, 0, 0, shadowAlpha};
    layers.shadowOffset = {title.shadowOffset.width, title.shadowOffset.height};
    layers.layer = &unturned.layer;
    layers.radians = title.rotation;
    layers.anchor = anchor;
    const Text::TextRect reach = Text::turnedReach(layers);
    const Imaging::PixelRect region =
        Imaging::PixelRect::enclosing({reach.x, reach.y, reach.width, reach.height}).intersection(*bounds);
    if (region.isEmpty()) return transparentImage(size);
    Imaging::PixelBuffer pixels(region.width, region.height, Imaging::PixelFormat::bgra8,
                                Imaging::AlphaMode::premultiplied, titlePictureMemory());
    const Text::WrittenPixels reached = Text::paintTurned(layers, pixels.data(), pixels.width(), pixels.height(),
                                                          pixels.bytesPerRow(), {double(region.x), double(region.y)});
    if (reached.isEmpty()) return transparentImage(size);
    const Imaging::PixelRect painted = imageRect(reached, pixels.height());
    const std::size_t bytes = std::size_t(pixels.height()) * std::size_t(pixels.bytesPerRow());
    const Imaging::Image picture = Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB)
                                       .cropped(painted.rect())
                                       .translated(region.x, region.y);
    return placed({picture.compositedOver(transparentImage(size)), std::nullopt, bytes}, {}, title.opacity, size);
}

Imaging::Image TitleRenderer::render(const TitleTemplate& title, TitleSize size) const {
    const TitleDrawing drawing = draw(title, size);
    return placed(drawing, drawing.movableFrom.value_or(TitleAnchorPixel{}), title.opacity, size);
}

}  // namespace EffectsEngine
