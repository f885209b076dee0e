#include "Platform/Text/TextCanvas.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <cairo-ft.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include "Platform/Core/KeptBlocks.h"
#include "Platform/Text/FontMatching.h"
#include "Platform/Text/Internal/AlphaBlur.h"
#include "Platform/Text/Internal/HalfResolutionMask.h"
#include "Platform/Text/Internal/LayerOverShadow.h"
#include "Platform/Text/Internal/PathCoverage.h"

namespace Platform::Text {

static_assert(std::endian::native == std::endian::little,
              "Cairo's ARGB32 is BGRA in memory only on little-endian machines");

namespace {

// Pango sizes are ints in 1/1024 of a point: this keeps them far inside the int range.
constexpr double maxPangoPixels = 1.0e5;

int toPangoUnits(double pixels) { return int(std::lround(std::clamp(pixels, 0.0, maxPangoPixels) * PANGO_SCALE)); }

PangoAlignment pangoAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::center:
        return PANGO_ALIGN_CENTER;
    case TextAlignment::right:
        return PANGO_ALIGN_RIGHT;
    case TextAlignment::left:
        break;
    }
    return PANGO_ALIGN_LEFT;
}

// Valid UTF-8 for Pango: bad bytes (and NULs, which would end the text early) become U+FFFD.
std::string validText(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

void setSource(cairo_t* cr, const TextColor& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

}  // namespace

// A text's glyph outlines laid out once at a reference size, unwrapped, in the layout's own coordinates (y down):
// text of the same words, font and alignment at any size up to it is drawn from them scaled, without laying it out,
// shaping it or loading its glyphs again — a title that grows or shrinks frame after frame.
struct KeptOutlines {
    cairo_path_t* path = nullptr;
    // The logical box at the reference size, as TextLayout::Implementation holds it.
    double logicalX = 0;
    double logicalY = 0;
    double width = 0;
    double height = 0;
    mutable std::mutex strokesMutex;
    mutable std::vector<std::pair<long, std::shared_ptr<const Internal::StrokedOutlines>>> strokes;

    std::size_t bytes() const { return path ? std::size_t(path->num_data) * sizeof(cairo_path_data_t) : 0; }

    /// The outlines stroked by a line `lineWidth` wide at the reference size, stroked once and kept (for the two widths
    /// asked for last): a title's outline is as wide at any size, relative to it. Null when they cannot be stroked.
    std::shared_ptr<const Internal::StrokedOutlines> stroked(double lineWidth) const {
        // As the stroker takes it: half the width in 1/64 pixels.
        const long radius = std::lround(std::clamp(lineWidth, 0.0, 1.0e6) / 2 * 64);
        const std::lock_guard lock(strokesMutex);
        for (const auto& [kept, outlines] : strokes)
            if (kept == radius) return outlines;
        auto outlines = Internal::strokeOutlines(*path, double(radius) * 2 / 64);
        if (!outlines) return nullptr;
        if (strokes.size() == 2) strokes.erase(strokes.begin());
        strokes.emplace_back(radius, outlines);
        return outlines;
    }

    KeptOutlines() = default;
    KeptOutlines(const KeptOutlines&) = delete;
    KeptOutlines& operator=(const KeptOutlines&) = delete;
    ~KeptOutlines() {
        if (path) cairo_path_destroy(path);
    }
};

struct TextLayout::Implementation {
    PangoLayout* layout = nullptr;  // none when drawn from kept outlines
    std::shared_ptr<const KeptOutlines> outlines;
    double outlineScale = 1;  // the text's size ÷ the outlines' reference size
    double width = 0;
    double height = 0;
    // Where the logical box starts relative to the layout's own origin (alignment within the wrap width).
    double logicalX = 0;
    double logicalY = 0;
    bool isEmpty = true;
    std::string fontFamily;

    ~Implementation() {
        if (layout) g_object_unref(layout);
    }
};

TextLayout::TextLayout(std::unique_ptr<Implementation> implementation) : implementation_(std::move(implementation)) {}
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::~TextLayout() = default;

double TextLayout::width() const { return implementation_->width; }
double TextLayout::height() const { return implementation_->height; }
const std::string& TextLayout::fontFamily() const { return implementation_->fontFamily; }

// A clip rectangle as it was set: in the user coordinates of `userToDevice` at the time.
struct ClipBox {
    cairo_matrix_t userToDevice;
    double x = 0, y = 0, width = 0, height = 0;
};

// A layer being drawn: its own pixels (the drawing's part of the clip, as Cairo's groups take) in memory kept for
// reuse, since fresh memory faults on first touch, drawn through a context of its own.
struct OpenLayer {
    cairo_t* parent = nullptr;  // the context drawn through before it
    cairo_surface_t* surface = nullptr;
    Core::KeptBlock memory;  // none when Cairo holds the pixels
    // Whether everything drawn into it lies inside the clips: then painting it needs no clip.
    bool insideClips = true;
};

namespace {

const cairo_user_data_key_t keptMemoryKey{};

void releaseKeptMemory(void* block) {
    auto* kept = static_cast<Core::KeptBlock*>(block);
    Core::releaseBlock(*kept);
    delete kept;
}

// A transparent A8 surface; a large one in memory kept for reuse (fresh pages fault on first touch), given back when
// Cairo lets go of the surface.
cairo_surface_t* createMask(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const std::size_t bytes = width > 0 && height > 0 && stride > 0 ? std::size_t(stride) * std::size_t(height) : 0;
    if (bytes < Core::smallestKeptBlock) return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    auto* block = new Core::KeptBlock(Core::acquireBlock(Core::keptBlockSize(bytes)));
    if (!block->data) {
        delete block;
        return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    }
    std::memset(block->data, 0, bytes);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(block->data),
                                                                   CAIRO_FORMAT_A8, width, height, stride);
    if (cairo_surface_set_user_data(surface, &keptMemoryKey, block, releaseKeptMemory) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        releaseKeptMemory(block);
        return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    }
    return surface;
}

}  // namespace

namespace {

// Zeroes the canvas's pixels outside [x0, x1) × [y0, y1).
void clearAround(std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow, int x0, int y0, int x1,
                 int y1) {
    x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, x0, width);
    y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, y0, height);
    if (x0 == x1) y1 = y0;
    std::memset(pixels, 0, std::size_t(y0) * std::size_t(bytesPerRow));
    for (int y = y0; y < y1; ++y) {
        std::memset(pixels + y * bytesPerRow, 0, std::size_t(x0) * 4);
        std::memset(pixels + y * bytesPerRow + 4 * x1, 0, std::size_t(width - x1) * 4);
    }
    std::memset(pixels + y1 * bytesPerRow, 0, std::size_t(height - y1) * std::size_t(bytesPerRow));
}

}  // namespace

void releaseLayer(OpenLayer& layer) {
    cairo_surface_finish(layer.surface);
    cairo_surface_destroy(layer.surface);
    if (layer.memory.data) Core::releaseBlock(layer.memory);
    layer = {};
}

struct TextCanvas::Implementation {
    cairo_surface_t* surface = nullptr;
    // The caller's memory is cleared when something is first drawn onto it, not when the canvas is made: a layer
    // painted over its shadow writes every pixel it covers, so the pixels it covers need no clearing.
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    double windowLeft = 0;  // the picture's x at the memory's left edge
    bool cleared = false;
    // With `writesOnlyDrawn`, the pixels written so far while not all are cleared: nothing else is touched.
    bool writesOnlyDrawn = false;
    WrittenPixels written;
    cairo_t* cr = nullptr;  // the open layer's context, or the canvas's
    PangoContext* context = nullptr;
    // The clip rectangles in force (each narrows the one before), saved and restored with Cairo's state (a layer
    // saves it too).
    std::vector<ClipBox> clips;
    std::vector<std::size_t> savedClipCounts;
    std::vector<OpenLayer> layers;

    // Clears every pixel not written yet.
    void clearPixels() {
        if (cleared) return;
        clearAround(pixels, width, height, bytesPerRow, written.x, written.y, written.x + written.width,
                    written.y + written.height);
        cleared = true;
    }
    // Before drawing: what is drawn with no layer open lands on the caller's memory.
    void aboutToDraw() {
        if (layers.empty()) clearPixels();
    }

    void saveClips() { savedClipCounts.push_back(clips.size()); }
    void drewOutsideClips() {
        if (!layers.empty()) layers.back().insideClips = false;
    }
    void restoreClips() {
        if (savedClipCounts.empty()) return;
        clips.resize(std::min(clips.size(), savedClipCounts.back()));
        savedClipCounts.pop_back();
    }

    void pushLayer(bool insideClips);
    // Ends the open layer and draws through the one below again; the caller paints and releases it.
    OpenLayer popLayer() {
        OpenLayer layer = layers.back();
        layers.pop_back();
        cairo_destroy(cr);
        cr = layer.parent;
        restoreClips();
        return layer;
    }

    ~Implementation() {
        if (pixels && !writesOnlyDrawn) clearPixels();
        while (!layers.empty()) {
            OpenLayer layer = popLayer();
            releaseLayer(layer);
        }
        if (context) g_object_unref(context);
        if (cr) cairo_destroy(cr);
        if (surface) {
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
    }
};

// As Cairo's groups do: the pixels of the drawing target inside the clip's extents, transparent, with the clip and
// transform in force.
void TextCanvas::Implementation::pushLayer(bool insideClips) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    double left = -offsetX, top = -offsetY;
    double right = left + cairo_image_surface_get_width(target), bottom = top + cairo_image_surface_get_height(target);
    if (!clips.empty()) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);  // whole pixels
        cairo_restore(cr);
        left = std::max(left, std::floor(x1));
        top = std::max(top, std::floor(y1));
        right = std::min(right, std::ceil(x2));
        bottom = std::min(bottom, std::ceil(y2));
    }
    const int width = right > left ? int(right - left) : 0, height = bottom > top ? int(bottom - top) : 0;
    OpenLayer layer{cr, nullptr, {}, insideClips};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width > 0 && height > 0)
        layer.memory = Core::acquireBlock(Core::keptBlockSize(std::size_t(stride) * std::size_t(height)));
    if (layer.memory.data) {
        std::memset(layer.memory.data, 0, std::size_t(stride) * std::size_t(height));
        layer.surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(layer.memory.data),
                                                            CAIRO_FORMAT_ARGB32, width, height, stride);
    } else {
        layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_set_device_offset(layer.surface, -left, -top);
    cairo_t* layerContext = cairo_create(layer.surface);
    for (const ClipBox& box : clips) {
        cairo_set_matrix(layerContext, &box.userToDevice);
        cairo_rectangle(layerContext, box.x, box.y, box.width, box.height);
        cairo_clip(layerContext);
    }
    cairo_matrix_t transform;
    cairo_get_matrix(cr, &transform);
    cairo_set_matrix(layerContext, &transform);
    layers.push_back(layer);
    cr = layerContext;
    saveClips();
}

bool TextCanvas::canDrawInto(int width, int height, std::ptrdiff_t bytesPerRow) {
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
           bytesPerRow == std::ptrdiff_t(width) * 4 &&
           cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) == bytesPerRow;
}

TextCanvas::TextCanvas(std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow, TextPoint windowOrigin)
    : implementation_(std::make_unique<Implementation>()),
      width_(width),
      height_(height),
      top_(windowOrigin.y + height) {
    if (!pixels || !canDrawInto(width, height, bytesPerRow))
        throw std::invalid_argument("TextCanvas: pixel memory of an unusable shape");
    auto& im = *implementation_;
    im.pixels = pixels;
    im.width = width;
    im.height = height;
    im.bytesPerRow = bytesPerRow;
    im.windowLeft = windowOrigin.x;
    im.surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, int(bytesPerRow));
    im.cr = cairo_create(im.surface);
    if (cairo_status(im.cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("TextCanvas: Cairo could not draw");
    // User x is the picture's x; y is turned by each drawing call (Pango lays text out with y down).
    cairo_translate(im.cr, -windowOrigin.x, 0);

    // Unhinted metrics: a block measures the same at any position and turn, so boxes computed from a
    // measurement hold the glyphs that are drawn.
    im.context = pango_cairo_create_context(im.cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(im.context, options);
    cairo_font_options_destroy(options);
}

TextCanvas::~TextCanvas() = default;

namespace {

// The reference size text of `fontSize` pixels is drawn from: the power of two at or above it (outlines are only
// ever scaled down, so their 1/64-pixel grid stays finer than the picture's), 16 pixels at least.
double referenceSize(double fontSize) { return std::max(16.0, std::exp2(std::ceil(std::log2(fontSize)))); }

// Kept outlines of the texts drawn lately, by words, font, alignment and reference size. Shared by every canvas.
class KeptOutlinesCache {
public:
    struct Key {
        std::string text;
        std::string fontFamily;
        TextAlignment alignment;
        double size;
        friend bool operator==(const Key&, const Key&) = default;
    };

    std::shared_ptr<const KeptOutlines> find(const Key& key) {
        const std::lock_guard lock(mutex_);
        for (auto at = entries_.begin(); at != entries_.end(); ++at)
            if (at->first == key) {
                entries_.splice(entries_.begin(), entries_, at);
                return entries_.front().second;
            }
        return nullptr;
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        entries_.clear();
        bytes_ = 0;
    }

    void keep(Key key, std::shared_ptr<const KeptOutlines> outlines) {
        const std::lock_guard lock(mutex_);
        bytes_ += outlines->bytes();
        entries_.emplace_front(std::move(key), std::move(outlines));
        while (entries_.size() > capacity || (bytes_ > byteBudget && entries_.size() > 1)) {
            bytes_ -= entries_.back().second->bytes();
            entries_.pop_back();
        }
    }

private:
    // A long crawl's outlines take a few megabytes; the newest are kept whatever their size.
    static constexpr std::size_t capacity = 32;
    static constexpr std::size_t byteBudget = std::size_t{16} << 20;
    std::size_t bytes_ = 0;
    std::mutex mutex_;
    std::list<std::pair<Key, std::shared_ptr<const KeptOutlines>>> entries_;  // most recently used first
};

// Whether any of the layout's glyphs may come from a font with colour glyphs (emoji), which Pango paints as pictures
// rather than outlines.
bool hasColourGlyphs(PangoLayout* layout) {
    bool colour = false;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) continue;
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) continue;
        if (FT_Face face = cairo_ft_scaled_font_lock_face(font)) {
            colour = FT_HAS_COLOR(face);
            cairo_ft_scaled_font_unlock_face(font);
        }
    } while (!colour && pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return colour;
}

KeptOutlinesCache& keptOutlinesCache() {
    static KeptOutlinesCache cache;
    return cache;
}

}  // namespace

void TextCanvas::forgetKeptOutlines() { keptOutlinesCache().clear(); }

std::shared_ptr<const KeptOutlines> TextCanvas::keptOutlines(const std::string& text, const std::string& family,
                                                             TextAlignment alignment, double size) {
    KeptOutlinesCache::Key key{text, family, alignment, size};
    if (auto found = keptOutlinesCache().find(key)) return found;
    TextBlock block;
    block.fontSize = size;
    block.alignment = alignment;
    TextLayout reference = pangoLayout(block, family, text);
    const auto& laid = *reference.implementation_;
    if (hasColourGlyphs(laid.layout)) return nullptr;  // an outline has no colours: drawn by Pango at its size
    auto outlines = std::make_shared<KeptOutlines>();
    outlines->logicalX = laid.logicalX;
    outlines->logicalY = laid.logicalY;
    outlines->width = laid.width;
    outlines->height = laid.height;
    // Traced on an unbounded surface: on a small canvas (a scratch one for measuring) Pango leaves out glyphs it
    // takes to fall outside the canvas.
    cairo_surface_t* unbounded = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(unbounded);
    cairo_move_to(cr, 0, 0);
    pango_cairo_layout_path(cr, laid.layout);
    outlines->path = cairo_copy_path(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(unbounded);
    if (outlines->path->status != CAIRO_STATUS_SUCCESS) return nullptr;
    keptOutlinesCache().keep(std::move(key), outlines);
    return outlines;
}

TextLayout TextCanvas::layout(const TextBlock& block) {
    const std::string family = matchedFontFamily(block.fontFamily);
    const std::string text = validText(block.text);
    const double fontSize = std::clamp(block.fontSize, 0.0, maxPangoPixels);
    if (!text.empty() && fontSize >= 1) {
        const double size = referenceSize(fontSize);
        if (auto outlines = keptOutlines(text, family, block.alignment, size)) {
            const double scale = fontSize / size;
            // Unwrapped, the lines fit: drawn from the outlines. Otherwise laid out at the size, wrapping.
            if (!(block.wrapWidth > 0) || outlines->width * scale <= block.wrapWidth) {
                auto result = std::make_unique<TextLayout::Implementation>();
                result->fontFamily = family;
                result->isEmpty = false;
                result->outlineScale = scale;
                result->logicalX = outlines->logicalX * scale;
                result->logicalY = outlines->logicalY * scale;
                result->width = outlines->width * scale;
                result->height = outlines->height * scale;
                result->outlines = std::move(outlines);
                return TextLayout(std::move(result));
            }
        }
    }
    return pangoLayout(block, family, text);
}

TextLayout TextCanvas::pangoLayout(const TextBlock& block, const std::string& family, const std::string& text) {
    auto result = std::make_unique<TextLayout::Implementation>();
    result->fontFamily = family;
    result->layout = pango_layout_new(implementation_->context);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, result->fontFamily.c_str());
    pango_font_description_set_absolute_size(font, std::max(1, toPangoUnits(block.fontSize)));
    pango_layout_set_font_description(result->layout, font);
    pango_font_description_free(font);

    if (block.wrapWidth > 0) {
        pango_layout_set_width(result->layout, std::max(1, toPangoUnits(block.wrapWidth)));
        pango_layout_set_wrap(result->layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(result->layout, pangoAlignment(block.alignment));
    pango_layout_set_text(result->layout, text.data(), int(std::min<std::size_t>(text.size(), INT_MAX)));

    result->isEmpty = text.empty();
    if (!result->isEmpty) {
        PangoRectangle logical{};
        pango_layout_get_extents(result->layout, nullptr, &logical);
        result->logicalX = double(logical.x) / PANGO_SCALE;
        result->logicalY = double(logical.y) / PANGO_SCALE;
        result->width = double(logical.width) / PANGO_SCALE;
        result->height = double(logical.height) / PANGO_SCALE;
    }
    return TextLayout(std::move(result));
}

void TextCanvas::save() {
    cairo_save(implementation_->cr);
    implementation_->saveClips();
}

void TextCanvas::restore() {
    cairo_restore(implementation_->cr);
    implementation_->restoreClips();
}

void TextCanvas::rotate(double radians, TextPoint centre) {
    cairo_t* cr = implementation_->cr;
    const double y = top_ - centre.y;
    cairo_translate(cr, centre.x, y);
    cairo_rotate(cr, -radians);  // Cairo's y points down, so its positive turn is clockwise on screen
    cairo_translate(cr, -centre.x, -y);
}

void TextCanvas::clip(const TextRect& rect) {
    cairo_t* cr = implementation_->cr;
    ClipBox box{{}, rect.x, top_ - rect.y - rect.height, rect.width, rect.height};
    cairo_get_matrix(cr, &box.userToDevice);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    implementation_->clips.push_back(box);
}

void TextCanvas::beginLayer() { implementation_->pushLayer(true); }

namespace {

// The memory of the open layer, when it is an image Cairo drew into (not the canvas's own memory).
cairo_surface_t* openLayerImage(cairo_t* cr, cairo_surface_t* canvasSurface) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (target == canvasSurface || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_status(target) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(target))
        return nullptr;
    return target;
}

}  // namespace

// Paints an ended layer at `opacity` and lets go of it; without the clip when everything in it lies inside the
// clips, which then change nothing (Cairo paints faster unclipped, a turned clip most).
void paintLayer(cairo_t* cr, OpenLayer& layer, double opacity) {
    cairo_save(cr);
    if (layer.insideClips) cairo_reset_clip(cr);
    cairo_identity_matrix(cr);  // the layer's pixels are placed in device space
    cairo_set_source_surface(cr, layer.surface, 0, 0);
    cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr);
    releaseLayer(layer);
}

bool TextCanvas::beginLayer(const TextLayerPixels& kept) {
    implementation_->pushLayer(false);  // kept pixels carry no record of where they lie
    cairo_surface_t* layer = openLayerImage(implementation_->cr, implementation_->surface);
    if (!layer || kept.isEmpty()) return false;
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(layer, &offsetX, &offsetY);
    const int bytesPerRow = cairo_image_surface_get_stride(layer);
    if (cairo_image_surface_get_width(layer) != kept.width_ || cairo_image_surface_get_height(layer) != kept.height_ ||
        bytesPerRow != kept.bytesPerRow_ || offsetX != kept.offsetX_ || offsetY != kept.offsetY_ ||
        kept.bytes_.size() != std::size_t(bytesPerRow) * std::size_t(kept.height_))
        return false;
    cairo_surface_flush(layer);
    std::memcpy(cairo_image_surface_get_data(layer), kept.bytes_.data(), kept.bytes_.size());
    // Cairo then treats the layer as drawn into, as it does after the drawing the pixels came from.
    cairo_surface_mark_dirty(layer);
    return true;
}

TextLayerPixels TextCanvas::keptLayer() {
    TextLayerPixels kept;
    cairo_surface_t* layer = openLayerImage(implementation_->cr, implementation_->surface);
    if (!layer) return kept;
    cairo_surface_flush(layer);
    const int height = cairo_image_surface_get_height(layer);
    const int bytesPerRow = cairo_image_surface_get_stride(layer);
    const std::uint8_t* bytes = cairo_image_surface_get_data(layer);
    const std::size_t count = std::size_t(bytesPerRow) * std::size_t(height);
    // A layer nothing was drawn in is left out: Cairo draws into it as into a cleared one.
    if (std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; })) return kept;
    kept.bytes_.assign(bytes, bytes + count);
    kept.width_ = cairo_image_surface_get_width(layer);
    kept.height_ = height;
    kept.bytesPerRow_ = bytesPerRow;
    cairo_surface_get_device_offset(layer, &kept.offsetX_, &kept.offsetY_);
    return kept;
}

void TextCanvas::endLayer(double opacity) {
    if (implementation_->layers.empty()) return;
    OpenLayer layer = implementation_->popLayer();
    implementation_->aboutToDraw();
    paintLayer(implementation_->cr, layer, opacity);
}

namespace {

// The pixels of an ARGB32 image whose alpha is not 0; empty when there are none. A layer is mostly empty: rows are
// tested whole (a branch-free pass over their alpha), and within the covered rows only the columns outside those
// already covered are searched.
cairo_rectangle_int_t coveredPixels(cairo_surface_t* image) {
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const std::uint8_t* bytes = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(bytes + std::ptrdiff_t(y) * stride); };
    const auto isCovered = [](std::uint32_t pixel) { return (pixel >> 24) != 0; };
    const auto rowIsEmpty = [&](int y) {
        const std::uint32_t* pixels = row(y);
        std::uint32_t any = 0;
        for (int x = 0; x < width; ++x) any |= pixels[x];
        return (any >> 24) == 0;
    };
    int minY = 0;
    while (minY < height && rowIsEmpty(minY)) ++minY;
    if (minY == height) return {0, 0, 0, 0};
    int maxY = height - 1;
    while (rowIsEmpty(maxY)) --maxY;
    int minX = width, maxX = -1;
    for (int y = minY; y <= maxY; ++y) {
        const std::uint32_t* pixels = row(y);
        for (int x = 0; x < minX; ++x)
            if (isCovered(pixels[x])) {
                minX = x;
                break;
            }
        for (int x = width - 1; x > maxX; --x)
            if (isCovered(pixels[x])) {
                maxX = x;
                break;
            }
    }
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// True when every point `forEachPoint` gives (device pixels) lies inside each of `clips`, `margin` or more from its
// edges, in the clip's own coordinates. `forEachPoint(inside)` calls `inside(x, y)` for each point and returns false
// as soon as one is not.
template <typename ForEachPoint>
bool pointsLieInsideClips(const std::vector<ClipBox>& clips, double margin, ForEachPoint&& forEachPoint) {
    for (const ClipBox& clip : clips) {
        cairo_matrix_t toClip = clip.userToDevice;
        if (cairo_matrix_invert(&toClip) != CAIRO_STATUS_SUCCESS) return false;
        const double left = clip.x + margin, right = clip.x + clip.width - margin;
        const double top = clip.y + margin, bottom = clip.y + clip.height - margin;
        const auto inside = [&](double x, double y) {
            cairo_matrix_transform_point(&toClip, &x, &y);
            return x >= left && x <= right && y >= top && y <= bottom;
        };
        if (!forEachPoint(inside)) return false;
    }
    return true;
}

// True when every pixel that `path` (device pixels) covers, filled or stroked with a line `lineWidth` wide, lies
// wholly inside each of `clips`: clipping it then changes nothing, and Cairo paints it faster without the clip. Each
// point, the curves' control points among them, is taken into the clip's own coordinates; a curve lies within its
// points' box, and a covered pixel within a pixel's diagonal of the line.
bool liesInsideClips(const cairo_path_t& path, double lineWidth, const std::vector<ClipBox>& clips) {
    return pointsLieInsideClips(clips, lineWidth / 2 + 2, [&](const auto& inside) {
        for (int i = 0; i < path.num_data; i += path.data[i].header.length)
            for (int k = 1; k < path.data[i].header.length; ++k)
                if (!inside(path.data[i + k].point.x, path.data[i + k].point.y)) return false;
        return true;
    });
}

// True when every pixel `shadow` can paint (device pixels) lies wholly inside each of `clips`: the pixel squares at
// both ends of each covered mask row's reach (a clip is convex, so the squares between them are inside too), a pixel
// clear of the clip's edges, where its coverage is whole.
bool shadowLiesInsideClips(const Internal::PlacedShadowMask& shadow, const std::vector<ClipBox>& clips) {
    return pointsLieInsideClips(clips, 1, [&](const auto& inside) {
        return Internal::forEachShadowRowReach(shadow, [&](int x0, int y0, int x1, int y1) {
            return inside(x0, y0) && inside(x1, y0) && inside(x0, y1) && inside(x1, y1);
        });
    });
}

// A wide blur loses nothing visible at half resolution and costs a quarter as much.
constexpr double halfResolutionSigma = 2;

struct ShadowMask {
    cairo_surface_t* surface = nullptr;  // A8
    int scale = 1;                       // picture pixels per mask pixel: 1 or 2
    int reach = 0;                       // mask pixels of padding on every side
};

// The alpha of `covered` in `image` at 1/scale of its resolution (each mask pixel the mean of scale × scale
// pixels), padded by the blur's reach on every side and blurred. No surface when it cannot be made.
ShadowMask blurredCoverage(cairo_surface_t* image, const cairo_rectangle_int_t& covered, double sigma) {
    ShadowMask mask;
    mask.scale = sigma >= halfResolutionSigma ? 2 : 1;
    const double maskSigma = sigma / mask.scale;
    mask.reach = Internal::blurReach(maskSigma);
    const int width = (covered.width + mask.scale - 1) / mask.scale;
    const int height = (covered.height + mask.scale - 1) / mask.scale;
    mask.surface = createMask(width + 2 * mask.reach, height + 2 * mask.reach);
    if (cairo_surface_status(mask.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask.surface);
        return {};
    }
    cairo_surface_flush(mask.surface);
    std::uint8_t* maskBytes = cairo_image_surface_get_data(mask.surface);
    const int maskStride = cairo_image_surface_get_stride(mask.surface);
    const std::uint8_t* bytes = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int samples = mask.scale * mask.scale;
    // Mask pixels whose samples all lie inside the covered columns; past them the last column is repeated.
    const int wholeColumns = covered.width / mask.scale;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* to = maskBytes + (y + mask.reach) * maskStride + mask.reach;
        const std::uint32_t* rows[2];
        for (int dy = 0; dy < mask.scale; ++dy) {
            const int row = std::min(y * mask.scale + dy, covered.height - 1);
            rows[dy] = reinterpret_cast<const std::uint32_t*>(bytes + (covered.y + row) * stride) + covered.x;
        }
        if (mask.scale == 1) {
            for (int x = 0; x < width; ++x) to[x] = std::uint8_t(rows[0][x] >> 24);
            continue;
        }
        for (int x = 0; x < wholeColumns; ++x) {
            const int sum = int(rows[0][2 * x] >> 24) + int(rows[0][2 * x + 1] >> 24) + int(rows[1][2 * x] >> 24) +
                            int(rows[1][2 * x + 1] >> 24);
            to[x] = std::uint8_t((sum + samples / 2) / samples);
        }
        for (int x = wholeColumns; x < width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) sum += int(rows[dy][std::min(2 * x + dx, covered.width - 1)] >> 24);
            to[x] = std::uint8_t((sum + samples / 2) / samples);
        }
    }
    Internal::blurAlpha(maskBytes, cairo_image_surface_get_width(mask.surface),
                        cairo_image_surface_get_height(mask.surface), maskStride, maskSigma);
    cairo_surface_mark_dirty(mask.surface);
    return mask;
}

// Paints the current source through `mask`, its first pixel at (left, top) in device pixels and each mask pixel
// covering scale × scale of them, sampled bilinearly. A half-size mask at whole-pixel offsets is first doubled into
// the samples Cairo's filter would take (doubleMaskBilinear), which Cairo then paints pixel for pixel: the same
// bytes for a fraction of the cost of sampling while painting.
void paintShadowMask(cairo_t* cr, const ShadowMask& mask, double left, double top) {
    const int width = cairo_image_surface_get_width(mask.surface);
    const int height = cairo_image_surface_get_height(mask.surface);
    const bool wholePixels =
        std::abs(left) < 1e9 && std::abs(top) < 1e9 && left == std::floor(left) && top == std::floor(top);
    if (mask.scale == 2 && wholePixels) {
        cairo_surface_t* doubled = createMask(Internal::doubledMaskSide(width), Internal::doubledMaskSide(height));
        if (cairo_surface_status(doubled) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(doubled);
            Internal::doubleMaskBilinear(
                cairo_image_surface_get_data(mask.surface), width, height, cairo_image_surface_get_stride(mask.surface),
                cairo_image_surface_get_data(doubled), cairo_image_surface_get_stride(doubled));
            cairo_surface_mark_dirty(doubled);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(doubled);
            cairo_matrix_t toMask;
            cairo_matrix_init_translate(&toMask, 1 - left, 1 - top);  // its first pixel is (left − 1, top − 1)
            cairo_pattern_set_matrix(pattern, &toMask);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_mask(cr, pattern);
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(doubled);
            return;
        }
        cairo_surface_destroy(doubled);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface);
    cairo_matrix_t toMask;
    cairo_matrix_init_scale(&toMask, 1.0 / mask.scale, 1.0 / mask.scale);
    cairo_matrix_translate(&toMask, -left, -top);
    cairo_pattern_set_matrix(pattern, &toMask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
}

// An ended layer's shadow before it is moved: the blurred coverage and the device pixel its first pixel lies on.
struct LayerShadow {
    ShadowMask mask;  // no surface when nothing is covered or it could not be made
    bool covered = false;
    cairo_rectangle_int_t coveredOnCanvas{};  // the layer's covered pixels, in the canvas's device pixels
    double left = 0;
    double top = 0;
};

LayerShadow layerShadow(cairo_surface_t* layerSurface, double blurRadius) {
    // Only the part of the layer with coverage casts a shadow: just that is blurred, padded by the blur's reach.
    double deviceX = 0;
    double deviceY = 0;
    cairo_surface_get_device_offset(layerSurface, &deviceX, &deviceY);
    cairo_surface_t* image = cairo_surface_map_to_image(layerSurface, nullptr);
    const cairo_rectangle_int_t covered = coveredPixels(image);
    const double sigma = std::clamp(blurRadius, 0.0, TextShadow::maxBlurRadius) / 2;
    LayerShadow shadow;
    shadow.covered = covered.width > 0;
    shadow.coveredOnCanvas = {int(covered.x - deviceX), int(covered.y - deviceY), covered.width, covered.height};
    if (shadow.covered) shadow.mask = blurredCoverage(image, covered, sigma);
    cairo_surface_unmap_image(layerSurface, image);
    shadow.left = covered.x - deviceX - shadow.mask.reach * shadow.mask.scale;
    shadow.top = covered.y - deviceY - shadow.mask.reach * shadow.mask.scale;
    return shadow;
}

}  // namespace

bool TextCanvas::endLayerOverShadow(const TextLayerPixels& shadowed) {
    cairo_surface_t* surface = implementation_->surface;
    const int bytesPerRow = cairo_image_surface_get_stride(surface);
    if (shadowed.width_ != width_ || shadowed.height_ != height_ || shadowed.bytesPerRow_ != bytesPerRow ||
        shadowed.bytes_.size() != std::size_t(bytesPerRow) * std::size_t(height_))
        return false;
    if (implementation_->layers.empty()) return false;
    OpenLayer layer = implementation_->popLayer();
    cairo_surface_flush(surface);
    std::memcpy(cairo_image_surface_get_data(surface), shadowed.bytes_.data(), shadowed.bytes_.size());
    implementation_->cleared = true;
    cairo_surface_mark_dirty(surface);
    paintLayer(implementation_->cr, layer, 1);
    return true;
}

namespace {

// The layer's pixels where they lie on the canvas (its device offset is minus its first pixel's place).
Internal::PlacedPixels placedLayer(cairo_surface_t* layer) {
    double deviceX = 0, deviceY = 0;
    cairo_surface_get_device_offset(layer, &deviceX, &deviceY);
    return {cairo_image_surface_get_data(layer),
            cairo_image_surface_get_width(layer),
            cairo_image_surface_get_height(layer),
            cairo_image_surface_get_stride(layer),
            int(-deviceX),
            int(-deviceY)};
}

// The canvas a layer is painted onto: its surface over the caller's memory, whether that is cleared yet (or else, when
// it writes only what is drawn, what it wrote), and the clips in force.
struct CanvasPixels {
    cairo_surface_t* surface;
    std::uint8_t* pixels;
    bool& cleared;
    bool writesOnlyDrawn;
    WrittenPixels& written;
    const std::vector<ClipBox>& clips;
};

// The pixels of `layer` that it or `shadow` may paint — the layer's covered pixels (`covered`, canvas pixels) and the
// reach of the shadow's covered rows — within the canvas's `width` × `height`: outside them both are transparent.
WrittenPixels paintedReach(const Internal::PlacedPixels& layer, const cairo_rectangle_int_t& covered,
                           const Internal::PlacedShadowMask& shadow, int width, int height) {
    int x0 = covered.x, y0 = covered.y, x1 = covered.x + covered.width, y1 = covered.y + covered.height;
    if (covered.width <= 0 || covered.height <= 0) x0 = y0 = INT_MAX, x1 = y1 = INT_MIN;
    if (shadow.mask)
        Internal::forEachShadowRowReach(shadow, [&](int left, int top, int right, int bottom) {
            x0 = std::min(x0, left), y0 = std::min(y0, top), x1 = std::max(x1, right), y1 = std::max(y1, bottom);
            return true;
        });
    x0 = std::max({x0, layer.left, 0}), y0 = std::max({y0, layer.top, 0});
    x1 = std::min({x1, layer.left + layer.width, width}), y1 = std::min({y1, layer.top + layer.height, height});
    if (x0 >= x1 || y0 >= y1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The part `part` of the layer's pixels (canvas pixels, inside the layer).
Internal::PlacedPixels croppedLayer(const Internal::PlacedPixels& layer, const WrittenPixels& part) {
    return {
        layer.bytes + std::ptrdiff_t(part.y - layer.top) * layer.bytesPerRow + std::ptrdiff_t(part.x - layer.left) * 4,
        part.width,
        part.height,
        layer.bytesPerRow,
        part.x,
        part.y};
}

// Paints an ended layer over its shadow (`mask` with its first pixel at (left, top) in `color`) in one pass over the
// layer's pixels and releases the layer, when that gives the bytes Cairo would paint: the layer and the shadow lie
// inside the clips (so painting them unclipped changes nothing) and the shadow's pixels are placed whole. False,
// doing nothing, otherwise.
bool paintLayerOverShadowInOnePass(OpenLayer& layer, const cairo_rectangle_int_t& covered, const ShadowMask& mask,
                                   double left, double top, const TextColor& color, const CanvasPixels& canvas) {
    if (!layer.insideClips || cairo_surface_get_type(layer.surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_status(layer.surface) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(layer.surface))
        return false;
    Internal::PlacedShadowMask shadow;
    if (mask.surface) {
        if (!(std::abs(left) < 1e9 && std::abs(top) < 1e9 && left == std::floor(left) && top == std::floor(top)))
            return false;
        cairo_surface_flush(mask.surface);
        shadow = {cairo_image_surface_get_data(mask.surface),
                  cairo_image_surface_get_width(mask.surface),
                  cairo_image_surface_get_height(mask.surface),
                  cairo_image_surface_get_stride(mask.surface),
                  mask.scale,
                  int(left),
                  int(top)};
        if (!shadowLiesInsideClips(shadow, canvas.clips)) return false;
    }
    cairo_surface_flush(layer.surface);
    cairo_surface_flush(canvas.surface);
    Internal::PlacedPixels placed = placedLayer(layer.surface);
    const int width = cairo_image_surface_get_width(canvas.surface);
    const int height = cairo_image_surface_get_height(canvas.surface);
    const int bytesPerRow = cairo_image_surface_get_stride(canvas.surface);
    // Onto untouched memory that need not be cleared, only what the layer and its shadow may paint is written.
    const bool writesPart = !canvas.cleared && canvas.writesOnlyDrawn;
    if (writesPart) {
        canvas.written = paintedReach(placed, covered, shadow, width, height);
        placed = croppedLayer(placed, canvas.written);
    } else if (!canvas.cleared) {
        clearAround(canvas.pixels, width, height, bytesPerRow, placed.left, placed.top, placed.left + placed.width,
                    placed.top + placed.height);
    }
    Internal::paintLayerOverShadow(canvas.pixels, width, height, bytesPerRow, canvas.cleared, placed, shadow,
                                   Internal::paintedColourWord(color.red, color.green, color.blue, color.alpha));
    if (!writesPart) canvas.cleared = true;
    cairo_surface_mark_dirty(canvas.surface);
    releaseLayer(layer);
    return true;
}

}  // namespace

void TextCanvas::endLayerWithShadow(const TextShadow& shadow, TextLayerPixels* shadowed) {
    if (implementation_->layers.empty()) return;
    OpenLayer layer = implementation_->popLayer();
    cairo_t* cr = implementation_->cr;
    {
        const LayerShadow unmoved = layerShadow(layer.surface, shadow.blurRadius);
        const ShadowMask& mask = unmoved.mask;
        // Offsets are in picture pixels whatever the turn: the mask is painted in device space.
        const double left = unmoved.left + shadow.offsetX;
        const double top = unmoved.top - shadow.offsetY;
        auto& im = *implementation_;
        // What is written already lies under this layer: the rest is cleared first.
        if (!im.written.isEmpty()) im.clearPixels();
        // Painted onto the canvas itself (no layer below) and not kept with the shadow alone.
        const bool painted = !shadowed && im.layers.empty() && (!unmoved.covered || mask.surface) &&
                             paintLayerOverShadowInOnePass(
                                 layer, unmoved.coveredOnCanvas, mask, left, top, shadow.color,
                                 {im.surface, im.pixels, im.cleared, im.writesOnlyDrawn, im.written, im.clips});
        if (!painted) implementation_->aboutToDraw();
        if (!painted && mask.surface) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            setSource(cr, shadow.color);
            paintShadowMask(cr, mask, left, top);
            cairo_restore(cr);
        }
        if (mask.surface) cairo_surface_destroy(mask.surface);
        if (painted) return;
    }
    if (shadowed) {
        cairo_surface_t* surface = implementation_->surface;
        cairo_surface_flush(surface);
        const std::uint8_t* bytes = cairo_image_surface_get_data(surface);
        shadowed->width_ = width_;
        shadowed->height_ = height_;
        shadowed->bytesPerRow_ = cairo_image_surface_get_stride(surface);
        shadowed->bytes_.assign(bytes, bytes + std::size_t(shadowed->bytesPerRow_) * std::size_t(height_));
    }
    paintLayer(cr, layer, 1);
}

UnturnedPixels TextCanvas::endLayerKeepingShadow(double blurRadius) {
    if (implementation_->layers.empty()) return {};
    OpenLayer layer = implementation_->popLayer();
    UnturnedPixels coverage;
    {
        const LayerShadow unmoved = layerShadow(layer.surface, blurRadius);
        const ShadowMask& mask = unmoved.mask;
        if (mask.surface) {
            // The picture's pixels (y up) of the mask's lower-left corner.
            const double left = unmoved.left, top = unmoved.top;
            cairo_surface_flush(mask.surface);
            const std::uint8_t* bytes = cairo_image_surface_get_data(mask.surface);
            const int width = cairo_image_surface_get_width(mask.surface);
            const int height = cairo_image_surface_get_height(mask.surface);
            const int stride = cairo_image_surface_get_stride(mask.surface);
            const double pictureLeft = implementation_->windowLeft + left;
            if (mask.scale == 2) {
                // Spread as painting it would (doubleMaskBilinear), its first pixel one picture pixel up and left.
                const int doubledWidth = Internal::doubledMaskSide(width),
                          doubledHeight = Internal::doubledMaskSide(height);
                std::vector<std::uint8_t> doubled(std::size_t(doubledWidth) * std::size_t(doubledHeight));
                Internal::doubleMaskBilinear(bytes, width, height, stride, doubled.data(), doubledWidth);
                coverage = UnturnedPixels::ofCoverage(doubled.data(), doubledWidth, doubledHeight, doubledWidth,
                                                      {pictureLeft - 1, top_ - (top - 1) - doubledHeight});
            } else {
                coverage = UnturnedPixels::ofCoverage(bytes, width, height, stride, {pictureLeft, top_ - top - height});
            }
            cairo_surface_destroy(mask.surface);
        }
    }
    implementation_->aboutToDraw();
    paintLayer(implementation_->cr, layer, 1);
    return coverage;
}

void TextCanvas::fillRect(const TextRect& rect, const TextColor& color) {
    implementation_->aboutToDraw();
    implementation_->drewOutsideClips();
    cairo_t* cr = implementation_->cr;
    setSource(cr, color);
    cairo_rectangle(cr, rect.x, top_ - rect.y - rect.height, rect.width, rect.height);
    cairo_fill(cr);
}

namespace {

// Moves to where the layout's origin goes so that its logical box has its bottom left at `origin`.
void moveToLayoutOrigin(cairo_t* cr, const TextLayout& layout, double logicalX, double logicalY, TextPoint origin,
                        double canvasTop) {
    const double top = canvasTop - (origin.y + layout.height());
    cairo_move_to(cr, origin.x - logicalX, top - logicalY);
}

}  // namespace

namespace {

// Outlines stroked once, and where their points go on the device.
struct PlacedStroke {
    const Internal::StrokedOutlines* outlines = nullptr;
    cairo_matrix_t toDevice{};
};

// Fills (lineWidth 0) or strokes with a round-joined line of `lineWidth` user pixels the current path (closed glyph
// contours), rasterised by FreeType into a coverage mask over the part of the drawing target it can reach, which
// Cairo then paints in the source's colour (through the clip). False, drawing nothing, when it cannot be done that
// way.
bool paintByCoverage(cairo_t* cr, double lineWidth, const std::vector<ClipBox>& clips, bool& insideClips,
                     const PlacedStroke* kept = nullptr) {
    // The transform only turns and moves (TextCanvas has no scale): the line is as wide on the device.
    double dx = lineWidth, dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const double deviceWidth = std::hypot(dx, dy);
    cairo_save(cr);
    cairo_identity_matrix(cr);  // the path and its extents in device pixels
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_restore(cr);

    // The target's pixels, in device pixels, and the part the stroke can reach.
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const double reach = deviceWidth / 2 + 2;
    const double left = std::max(std::floor(x1 - reach), -offsetX);
    const double top = std::max(std::floor(y1 - reach), -offsetY);
    const double right = std::min(std::ceil(x2 + reach), -offsetX + cairo_image_surface_get_width(target));
    const double bottom = std::min(std::ceil(y2 + reach), -offsetY + cairo_image_surface_get_height(target));
    bool done = false;
    insideClips = false;
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || !(right - left < TextCanvas::maxSide) ||
        !(bottom - top < TextCanvas::maxSide)) {
        done = false;
    } else if (right <= left || bottom <= top) {
        done = true;  // nothing of it lands on the target
    } else {
        cairo_surface_t* mask = createMask(int(right - left), int(bottom - top));
        if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(mask);
            std::uint8_t* bytes = cairo_image_surface_get_data(mask);
            const int width = cairo_image_surface_get_width(mask), height = cairo_image_surface_get_height(mask);
            const int stride = cairo_image_surface_get_stride(mask);
            if (lineWidth > 0 && kept)
                done = Internal::addStrokedCoverage(*kept->outlines, kept->toDevice, bytes, width, height, stride,
                                                    int(left), int(top));
            else if (lineWidth > 0)
                done =
                    Internal::addStrokeCoverage(*path, deviceWidth, bytes, width, height, stride, int(left), int(top));
            else done = Internal::addFillCoverage(*path, bytes, width, height, stride, int(left), int(top));
            cairo_surface_mark_dirty(mask);
            if (done) {
                cairo_save(cr);
                cairo_identity_matrix(cr);
                insideClips = liesInsideClips(*path, deviceWidth, clips);
                if (insideClips) cairo_reset_clip(cr);
                cairo_mask_surface(cr, mask, left, top);
                cairo_restore(cr);
            }
        }
        cairo_surface_destroy(mask);
    }
    cairo_path_destroy(path);
    return done;
}

}  // namespace

namespace {

// Where kept outlines drawn at `scale` with the layout's origin at the current point go on the device.
cairo_matrix_t outlinesToDevice(cairo_t* cr, double scale) {
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_matrix_translate(&matrix, x, y);
    cairo_matrix_scale(&matrix, scale, scale);
    return matrix;
}

// A layout's glyph outlines appended to the path, the layout's origin at the current point: its kept outlines at
// `scale`, or else its Pango layout's.
void appendOutlines(cairo_t* cr, const KeptOutlines* outlines, double scale, PangoLayout* layout) {
    if (!outlines) {
        pango_cairo_layout_path(cr, layout);
        return;
    }
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_append_path(cr, outlines->path);  // Cairo keeps the path in device pixels, scaled and turned
    cairo_restore(cr);
}

}  // namespace

void TextCanvas::fillText(const TextLayout& layout, TextPoint origin, const TextColor& color) {
    const auto& text = *layout.implementation_;
    if (text.isEmpty) return;
    implementation_->aboutToDraw();
    cairo_t* cr = implementation_->cr;
    setSource(cr, color);
    moveToLayoutOrigin(cr, layout, text.logicalX, text.logicalY, origin, top_);
    bool insideClips = false;
    if (!text.outlines) {
        pango_cairo_show_layout(cr, text.layout);
    } else {
        appendOutlines(cr, text.outlines.get(), text.outlineScale, text.layout);
        if (!paintByCoverage(cr, 0, implementation_->clips, insideClips)) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
        cairo_new_path(cr);
    }
    if (!insideClips) implementation_->drewOutsideClips();
}

void TextCanvas::strokeText(const TextLayout& layout, TextPoint origin, const TextColor& color, double lineWidth) {
    const auto& text = *layout.implementation_;
    if (text.isEmpty || !(lineWidth > 0)) return;
    implementation_->aboutToDraw();
    cairo_t* cr = implementation_->cr;
    cairo_new_path(cr);
    moveToLayoutOrigin(cr, layout, text.logicalX, text.logicalY, origin, top_);
    // Text drawn from kept outlines is stroked from the outlines stroked once at their reference size, scaled and
    // turned: a title growing or turning frame after frame is not stroked again.
    std::shared_ptr<const Internal::StrokedOutlines> keptStroke;
    PlacedStroke placed;
    if (text.outlines && text.outlineScale > 0) {
        keptStroke = text.outlines->stroked(lineWidth / text.outlineScale);
        placed = {keptStroke.get(), outlinesToDevice(cr, text.outlineScale)};
    }
    appendOutlines(cr, text.outlines.get(), text.outlineScale, text.layout);
    setSource(cr, color);
    bool insideClips = false;
    const bool painted =
        paintByCoverage(cr, lineWidth, implementation_->clips, insideClips, keptStroke ? &placed : nullptr);
    if (!insideClips) implementation_->drewOutsideClips();
    if (painted) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void TextCanvas::finish() {
    if (!implementation_->writesOnlyDrawn) implementation_->clearPixels();
    cairo_surface_flush(implementation_->surface);
}

void TextCanvas::writeOnlyWhatIsDrawn() { implementation_->writesOnlyDrawn = true; }

WrittenPixels TextCanvas::writtenPixels() const {
    const auto& im = *implementation_;
    return im.cleared ? WrittenPixels{0, 0, width_, height_} : im.written;
}

}  // namespace Platform::Text
