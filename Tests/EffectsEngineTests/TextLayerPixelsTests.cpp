// A canvas layer started from kept pixels: on memory of the same shape it holds those pixels and what is drawn on it
// lands exactly as on the layer they were kept from; kept pixels of another layer's shape are not used. A layer's text
// that its clip cuts through stays cut (text wholly inside the clip is painted without it).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/Text/TextCanvas.h"

namespace {

using Platform::Text::TextBlock;
using Platform::Text::TextCanvas;
using Platform::Text::TextLayerPixels;
using Platform::Text::TextLayout;
using Platform::Text::TextRect;
using Platform::Text::TextShadow;

constexpr int kCanvasWidth = 160;
constexpr int kCanvasHeight = 60;

struct LayerCanvas {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(4 * kCanvasWidth * kCanvasHeight);
    TextCanvas canvas{pixels.data(), kCanvasWidth, kCanvasHeight, 4 * kCanvasWidth};
};

TextBlock keptLayerText() {
    TextBlock b;
    b.text = "Kept";
    b.fontFamily = "DejaVu Sans";
    b.fontSize = 36;
    return b;
}

// Stroked text in a clipped layer with a shadow, then the fill: the layer started from `kept` when given (and its
// pixels handed back in `keep` before the fill), the shadow painted from `shadowed` when given (or the canvas with it
// kept there). Returns whether the layer started from `kept` and ended over `shadowed`.
bool drawLayeredText(LayerCanvas& c, const TextRect& clip, const TextLayerPixels* kept, TextLayerPixels* keep,
                     const TextLayerPixels* shadowed = nullptr, TextLayerPixels* keepShadowed = nullptr) {
    const TextLayout layout = c.canvas.layout(keptLayerText());
    c.canvas.save();
    c.canvas.rotate(0.2, {80, 30});
    c.canvas.clip(clip);
    bool fromKept = false;
    if (kept) fromKept = c.canvas.beginLayer(*kept);
    else c.canvas.beginLayer();
    if (!fromKept) c.canvas.strokeText(layout, {20, 10}, {0.8, 0.1, 0.1, 1}, 3);
    if (keep) *keep = c.canvas.keptLayer();
    c.canvas.fillText(layout, {20, 10}, {1, 1, 0.5, 1});
    const TextShadow shadow{2, -2, 4, {0, 0, 0, 0.7}};
    bool overShadow = false;
    if (shadowed) overShadow = c.canvas.endLayerOverShadow(*shadowed);
    if (!overShadow) c.canvas.endLayerWithShadow(shadow, keepShadowed);
    c.canvas.restore();
    c.canvas.finish();
    return fromKept && (!shadowed || overShadow);
}

TEST(TextLayerPixels, ALayerStartedFromKeptPixelsDrawsAsTheOneTheyCameFrom) {
    const TextRect clip{5, 2, 150, 55};
    LayerCanvas original;
    TextLayerPixels kept, shadowed;
    drawLayeredText(original, clip, nullptr, &kept, nullptr, &shadowed);
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_FALSE(shadowed.isEmpty());

    LayerCanvas again;
    EXPECT_TRUE(drawLayeredText(again, clip, &kept, nullptr));
    EXPECT_EQ(again.pixels, original.pixels);
    LayerCanvas overShadow;
    EXPECT_TRUE(drawLayeredText(overShadow, clip, &kept, nullptr, &shadowed));
    EXPECT_EQ(overShadow.pixels, original.pixels);
}

TEST(TextLayerPixels, KeptPixelsOfAnotherShapeAreNotUsed) {
    LayerCanvas original;
    TextLayerPixels kept;
    drawLayeredText(original, {5, 2, 150, 55}, nullptr, &kept);
    ASSERT_FALSE(kept.isEmpty());

    // A smaller clip gives the layer smaller memory: the kept pixels do not fit, the layer starts transparent.
    const TextRect smaller{10, 4, 120, 50};
    LayerCanvas expected;
    drawLayeredText(expected, smaller, nullptr, nullptr);
    LayerCanvas other;
    EXPECT_FALSE(drawLayeredText(other, smaller, &kept, nullptr));
    EXPECT_EQ(other.pixels, expected.pixels);

    // A canvas of another size does not take a kept canvas's pixels.
    std::vector<std::uint8_t> wider(4 * (kCanvasWidth + 8) * kCanvasHeight);
    TextCanvas widerCanvas(wider.data(), kCanvasWidth + 8, kCanvasHeight, 4 * (kCanvasWidth + 8));
    TextLayerPixels shadowed;
    widerCanvas.beginLayer();
    widerCanvas.endLayerWithShadow({}, &shadowed);
    ASSERT_FALSE(shadowed.isEmpty());
    LayerCanvas notOver;
    notOver.canvas.beginLayer();
    EXPECT_FALSE(notOver.canvas.endLayerOverShadow(shadowed));
    notOver.canvas.endLayer(1);

    // Nothing kept where no layer is open.
    LayerCanvas bare;
    EXPECT_TRUE(bare.canvas.keptLayer().isEmpty());
}

// The clip cuts "Kept" after its first letters; turned or not, stroked and filled in a layer, nothing lands beyond
// the clip's edge (but for the pixels it crosses) and the letters inside it are drawn.
TEST(TextLayerPixels, TextTheClipCutsThroughStaysCutInALayer) {
    for (const double turn : {0.0, 0.2}) {
        SCOPED_TRACE(turn);
        LayerCanvas c;
        const TextLayout layout = c.canvas.layout(keptLayerText());
        const TextRect clip{20, 0, 40, kCanvasHeight};
        c.canvas.save();
        c.canvas.rotate(turn, {80, 30});
        c.canvas.clip(clip);
        c.canvas.beginLayer();
        c.canvas.strokeText(layout, {20, 10}, {0.8, 0.1, 0.1, 1}, 3);
        c.canvas.fillText(layout, {20, 10}, {1, 1, 0.5, 1});
        c.canvas.endLayer(1);
        c.canvas.restore();
        c.canvas.finish();
        int inside = 0, outside = 0;
        for (int row = 0; row < kCanvasHeight; ++row)
            for (int column = 0; column < kCanvasWidth; ++column) {
                if (c.pixels[std::size_t(row * kCanvasWidth + column) * 4 + 3] == 0) continue;
                // The pixel's centre turned back into the clip's coordinates (y up, about the turn's centre).
                const double x = column + 0.5 - 80, y = kCanvasHeight - row - 0.5 - 30;
                const double clipX = 80 + x * std::cos(turn) + y * std::sin(turn);
                if (clipX < clip.x - 1 || clipX > clip.x + clip.width + 1) ++outside;
                else ++inside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 100);
    }
}

}  // namespace
