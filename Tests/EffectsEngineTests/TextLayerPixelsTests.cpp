// A canvas layer started from kept pixels: on memory of the same shape it holds those pixels and what is drawn on it
// lands exactly as on the layer they were kept from; kept pixels of another layer's shape are not used.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/Text/TextCanvas.h"

namespace {

using namespace Platform::Text;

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
// pixels handed back in `keep` before the fill). Returns whether the layer started from `kept`.
bool drawLayeredText(LayerCanvas& c, const TextRect& clip, const TextLayerPixels* kept, TextLayerPixels* keep) {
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
    c.canvas.endLayerWithShadow({2, -2, 4, {0, 0, 0, 0.7}});
    c.canvas.restore();
    c.canvas.finish();
    return fromKept;
}

TEST(TextLayerPixels, ALayerStartedFromKeptPixelsDrawsAsTheOneTheyCameFrom) {
    const TextRect clip{5, 2, 150, 55};
    LayerCanvas original;
    TextLayerPixels kept;
    drawLayeredText(original, clip, nullptr, &kept);
    ASSERT_FALSE(kept.isEmpty());

    LayerCanvas again;
    EXPECT_TRUE(drawLayeredText(again, clip, &kept, nullptr));
    EXPECT_EQ(again.pixels, original.pixels);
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

    // Nothing kept where no layer is open.
    LayerCanvas bare;
    EXPECT_TRUE(bare.canvas.keptLayer().isEmpty());
}

}  // namespace
