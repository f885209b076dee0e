// A title's layer and its soft shadow are put on the picture in one pass (paintLayerOverShadow) instead of Cairo's
// painting of the shadow's colour through its mask and of the layer over that; the bytes must be Cairo's, and a
// canvas takes that pass only where painting unclipped changes nothing.

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Platform/Text/Internal/LayerOverShadow.h"
#include "Platform/Text/TextCanvas.h"

namespace {

using namespace Platform::Text::Internal;

struct Surface {
    Surface(cairo_format_t format, int width, int height) : surface(cairo_image_surface_create(format, width, height)) {
        cairo_surface_flush(surface);
    }
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::uint8_t* data() const { return cairo_image_surface_get_data(surface); }
    int stride() const { return cairo_image_surface_get_stride(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    std::vector<std::uint8_t> bytes() const {
        cairo_surface_flush(surface);
        return {data(), data() + std::size_t(stride()) * height()};
    }
    cairo_surface_t* surface;
};

// Premultiplied pixels, some transparent and some opaque.
void fillPremultiplied(const Surface& image, int width, int height, std::mt19937& random, int transparentEvery) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t alpha = std::uint8_t((x + y) % transparentEvery == 0 ? 0
                                                    : x % 5 == 0                    ? 255
                                                                                    : random() % 256);
            std::uint8_t* p = image.data() + y * image.stride() + 4 * x;
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(alpha == 0 ? 0 : random() % (alpha + 1));
            p[3] = alpha;
        }
    cairo_surface_mark_dirty(image.surface);
}

struct Colour {
    double red, green, blue, alpha;
};

TEST(LayerOverShadow, WritesTheBytesOfCairoPaintingTheShadowAndThenTheLayer) {
    std::mt19937 random(23);
    const int width = 120, height = 80;
    Surface backdrop(CAIRO_FORMAT_ARGB32, width, height);
    fillPremultiplied(backdrop, width, height, random, 7);
    // A layer most of whose pixels are transparent, as a text layer's are.
    const int layerLeft = 6, layerTop = 4, layerWidth = 100, layerHeight = 70;
    Surface layer(CAIRO_FORMAT_ARGB32, layerWidth, layerHeight);
    fillPremultiplied(layer, layerWidth, layerHeight, random, 2);
    Surface mask(CAIRO_FORMAT_A8, 30, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x)
            mask.data()[y * mask.stride() + x] = std::uint8_t(x % 6 == 0 ? 0 : x == 7 ? 255 : random() % 256);
    cairo_surface_mark_dirty(mask.surface);

    const struct {
        int scale, left, top;
    } placements[] = {{2, 10, 8}, {2, 0, 0}, {2, -5, 40}, {2, 90, -3}, {1, 12, 9}, {1, 100, 70}, {1, -20, -10}};
    const Colour colours[] = {{0, 0, 0, 0.7}, {0.2, 0.6, 0.9, 0.5}, {1, 1, 1, 1}};
    for (const bool overBackdrop : {true, false})
        for (const auto& at : placements)
            for (const Colour& colour : colours) {
                // Cairo: the colour through the mask (bilinear at scale 2, as a half-size shadow is painted), then the
                // layer over it.
                Surface expected(CAIRO_FORMAT_ARGB32, width, height);
                if (overBackdrop) {
                    const auto from = backdrop.bytes();
                    std::copy(from.begin(), from.end(), expected.data());
                    cairo_surface_mark_dirty(expected.surface);
                }
                cairo_t* cr = cairo_create(expected.surface);
                cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface);
                cairo_matrix_t toMask;
                cairo_matrix_init_scale(&toMask, 1.0 / at.scale, 1.0 / at.scale);
                cairo_matrix_translate(&toMask, -at.left, -at.top);
                cairo_pattern_set_matrix(pattern, &toMask);
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
                cairo_mask(cr, pattern);
                cairo_pattern_destroy(pattern);
                cairo_set_source_surface(cr, layer.surface, layerLeft, layerTop);
                cairo_paint(cr);
                cairo_destroy(cr);

                Surface actual(CAIRO_FORMAT_ARGB32, width, height);
                if (overBackdrop) {
                    const auto from = backdrop.bytes();
                    std::copy(from.begin(), from.end(), actual.data());
                }
                paintLayerOverShadow(actual.data(), width, height, actual.stride(), overBackdrop,
                                     {layer.data(), layerWidth, layerHeight, layer.stride(), layerLeft, layerTop},
                                     {mask.data(), 30, 25, mask.stride(), at.scale, at.left, at.top},
                                     paintedColourWord(colour.red, colour.green, colour.blue, colour.alpha));

                // Under the layer Cairo's bytes; elsewhere the picture as it was.
                const auto painted = expected.bytes(), written = actual.bytes(), before = backdrop.bytes();
                int wrong = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const bool underLayer =
                            x >= layerLeft && x < layerLeft + layerWidth && y >= layerTop && y < layerTop + layerHeight;
                        const std::size_t at4 = std::size_t(y) * actual.stride() + 4 * std::size_t(x);
                        for (int c = 0; c < 4; ++c) {
                            const std::uint8_t want = underLayer     ? painted[at4 + c]
                                                      : overBackdrop ? before[at4 + c]
                                                                     : 0;
                            wrong += written[at4 + c] != want;
                        }
                    }
                EXPECT_EQ(wrong, 0) << "scale " << at.scale << " at " << at.left << ", " << at.top << ", colour alpha "
                                    << colour.alpha << (overBackdrop ? ", over a backdrop" : ", over nothing");
            }
}

TEST(LayerOverShadow, ReachOfAShadowRowHoldsEveryPixelItPaints) {
    // A mask with coverage in two separate rows; each row's reach at scale 2 spreads a pixel beyond its doubled span.
    std::vector<std::uint8_t> mask(8 * 4, 0);
    mask[1 * 8 + 2] = 9;
    mask[1 * 8 + 5] = 200;
    mask[3 * 8 + 7] = 1;
    std::vector<std::array<int, 4>> reaches;
    forEachShadowRowReach(PlacedShadowMask{mask.data(), 8, 4, 8, 2, 10, 20}, [&](int x0, int y0, int x1, int y1) {
        reaches.push_back({x0, y0, x1, y1});
        return true;
    });
    EXPECT_EQ(reaches, (std::vector<std::array<int, 4>>{{13, 21, 23, 25}, {23, 25, 27, 29}}));
    reaches.clear();
    forEachShadowRowReach(PlacedShadowMask{mask.data(), 8, 4, 8, 1, 10, 20}, [&](int x0, int y0, int x1, int y1) {
        reaches.push_back({x0, y0, x1, y1});
        return false;
    });
    EXPECT_EQ(reaches, (std::vector<std::array<int, 4>>{{12, 21, 16, 22}}));
}

// A canvas ending a layer with its shadow: in one pass, or (with the shadowed canvas kept, which only Cairo's own
// painting gives) by Cairo; the pixels must be the same.
struct ShadowedText {
    const char* look;
    double rotation;
    Platform::Text::TextRect clip;
    Platform::Text::TextShadow shadow;
    bool background;  // a box drawn on the canvas before the layer
};

constexpr int canvasWidth = 220, canvasHeight = 110;
constexpr std::uint8_t untouched = 0xAB;

// How a canvas draws: with Cairo's painting of the shadow (kept shadowed pixels ask for it), writing only what it
// draws (`written` then gets what it wrote), and a second, smaller shadowed layer after the first.
struct Drawing {
    bool byCairo = false;
    bool writeOnlyWhatIsDrawn = false;
    bool secondLayer = false;
};

std::vector<std::uint8_t> drawShadowedText(const ShadowedText& look, const Drawing& how,
                                           Platform::Text::WrittenPixels* written = nullptr) {
    // Not cleared: the canvas clears what it does not paint (unless it writes only what it draws).
    std::vector<std::uint8_t> pixels(4 * canvasWidth * canvasHeight, untouched);
    {
        Platform::Text::TextCanvas canvas(pixels.data(), canvasWidth, canvasHeight, 4 * canvasWidth);
        if (how.writeOnlyWhatIsDrawn) canvas.writeOnlyWhatIsDrawn();
        Platform::Text::TextBlock block;
        block.text = "Shade";
        block.fontFamily = "DejaVu Sans";
        block.fontSize = 40;
        const Platform::Text::TextLayout layout = canvas.layout(block);
        canvas.save();
        canvas.rotate(look.rotation, {110, 55});
        canvas.clip(look.clip);
        if (look.background) canvas.fillRect({30, 25, 160, 60}, {0.2, 0.4, 0.8, 0.6});
        canvas.beginLayer();
        canvas.strokeText(layout, {50, 35}, {0, 0, 0, 0.8}, 3);
        canvas.fillText(layout, {50, 35}, {1, 0.9, 0.6, 1});
        Platform::Text::TextLayerPixels shadowed;
        canvas.endLayerWithShadow(look.shadow, how.byCairo ? &shadowed : nullptr);
        if (how.secondLayer) {
            block.fontSize = 12;
            const Platform::Text::TextLayout small = canvas.layout(block);
            canvas.beginLayer();
            canvas.fillText(small, {8, 90}, {0.9, 0.2, 0.2, 1});
            canvas.endLayerWithShadow(look.shadow);
        }
        canvas.restore();
        canvas.finish();
        if (written) *written = canvas.writtenPixels();
    }
    return pixels;
}

const std::vector<ShadowedText>& shadowedLooks() {
    const Platform::Text::TextRect wide{0, 0, 220, 110};
    // The text's box is about (50, 35)–(175, 82): this clip holds the text but cuts through its shadow.
    const Platform::Text::TextRect aroundTheText{44, 28, 140, 62};
    static const std::vector<ShadowedText> looks = {
        {"half-size blur", 0, wide, {2, -2, 6, {0, 0, 0, 0.7}}, false},
        {"a clip inside the canvas around the shadow", 0, {20, 5, 190, 100}, {2, -2, 6, {0, 0, 0, 0.7}}, false},
        {"turned", 0.6, wide, {3, -1, 8, {0, 0, 0, 0.7}}, false},
        {"over a box", 0.3, wide, {2, -2, 6, {0.1, 0, 0.3, 0.5}}, true},
        {"full-size blur", 0, wide, {1, -1, 2, {0, 0, 0, 0.7}}, false},
        {"offset by part of a pixel", 0, wide, {1.5, -0.25, 6, {0, 0, 0, 0.7}}, false},
        {"a clip through the shadow", 0, aroundTheText, {9, -9, 10, {0, 0, 0, 0.7}}, false},
        {"a turned clip through the shadow", 0.4, aroundTheText, {9, -9, 10, {0, 0, 0, 0.7}}, false},
    };
    return looks;
}

TEST(LayerOverShadow, ACanvasPaintsItsLayerOverItsShadowAsCairoDoes) {
    for (const ShadowedText& look : shadowedLooks()) {
        const auto inOnePass = drawShadowedText(look, {});
        const auto byCairo = drawShadowedText(look, {.byCairo = true});
        int different = 0;
        for (std::size_t i = 0; i < byCairo.size(); ++i) different += inOnePass[i] != byCairo[i];
        EXPECT_EQ(different, 0) << look.look;
    }
}

// A canvas writing only what it draws leaves the rest of its memory untouched, and within what it wrote has the
// pixels of a canvas clearing everything, outside which those are transparent: a picture cropped to what was drawn
// is the same either way. A second layer keeps what the first one wrote.
TEST(LayerOverShadow, ACanvasWritingOnlyWhatItDrawsHasTheClearedCanvasPixelsWhereItWrote) {
    for (const bool secondLayer : {false, true})
        for (const ShadowedText& look : shadowedLooks()) {
            const auto cleared = drawShadowedText(look, {.secondLayer = secondLayer});
            Platform::Text::WrittenPixels written;
            const auto partly =
                drawShadowedText(look, {.writeOnlyWhatIsDrawn = true, .secondLayer = secondLayer}, &written);
            ASSERT_GT(written.width, 0) << look.look;
            ASSERT_GT(written.height, 0) << look.look;
            int different = 0, paintedOutside = 0, touchedOutside = 0;
            for (int y = 0; y < canvasHeight; ++y)
                for (int x = 0; x < canvasWidth; ++x) {
                    const bool inside = x >= written.x && x < written.x + written.width && y >= written.y &&
                                        y < written.y + written.height;
                    for (int c = 0; c < 4; ++c) {
                        const std::size_t at = (std::size_t(y) * canvasWidth + std::size_t(x)) * 4 + std::size_t(c);
                        if (inside) different += partly[at] != cleared[at];
                        else paintedOutside += cleared[at] != 0, touchedOutside += partly[at] != untouched;
                    }
                }
            const std::string what = std::string(look.look) + (secondLayer ? ", two layers" : "");
            EXPECT_EQ(different, 0) << what;
            EXPECT_EQ(paintedOutside, 0) << what;
            EXPECT_EQ(touchedOutside, 0) << what;
        }
    // A lone layer with its shadow in one pass writes less than the canvas.
    Platform::Text::WrittenPixels written;
    drawShadowedText(shadowedLooks().front(), {.writeOnlyWhatIsDrawn = true}, &written);
    EXPECT_LT(written.width * written.height, canvasWidth * canvasHeight);
}

}  // namespace
