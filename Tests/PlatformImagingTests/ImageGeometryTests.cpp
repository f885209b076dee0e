// Extents and the operations that move, cut and extend images.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// The working value of a rendered pixel (x, y in image space) from a render of `bounds`.
const float* pixelAt(const std::vector<float>& render, const PixelRect& bounds, int x, int y) {
    // Rows are stored top first while y grows upwards, so row 0 holds y = maxY - 1. For bounds
    // {-5, -4, 74, 56} maxY is 52, and y = -4 lies in row 55. The point must lie inside the
    // bounds, as nothing checks it, and the pointer is valid only as long as the render vector
    // lives.
    return render.data() +
           (std::size_t(bounds.maxY() - 1 - y) * std::size_t(bounds.width) + std::size_t(x - bounds.x)) * 4;
}

TEST(Geometry, RectanglesIntersectUniteAndStayInfinite) {
    const Rect a{0, 0, 10, 10}, b{5, -5, 10, 10};
    EXPECT_EQ(a.intersection(b), (Rect{5, 0, 5, 5}));
    EXPECT_EQ(a.unionWith(b), (Rect{0, -5, 15, 15}));
    EXPECT_TRUE(a.intersection({20, 20, 1, 1}).isEmpty());
    // An empty rectangle adds nothing to a union, just as an infinite one takes nothing from an
    // intersection.
    EXPECT_EQ(a.unionWith(Rect::empty()), a);
    EXPECT_EQ(Rect::infinite().intersection(a), a);
    EXPECT_TRUE(Rect::infinite().unionWith(a).isInfinite());
    EXPECT_TRUE(Rect::infinite().grownBy(3, 3).isInfinite());
    // The edges move outwards to whole pixels: x from 0.5 to 2.5 becomes 0 to 3, and y from 1.25
    // to 3.25 becomes 1 to 4.
    EXPECT_EQ(PixelRect::enclosing({0.5, 1.25, 2, 2}), (PixelRect{0, 1, 3, 3}));
    EXPECT_EQ(PixelRect::enclosing({2, 3, 4, 5}), (PixelRect{2, 3, 4, 5}));
}

TEST(Geometry, TransformsComposeInTheOrderTheyArePrepended) {
    // Scale, then rotate, then translate, each prepended: a point is translated first, then rotated,
    // then scaled.
    const auto build = [](double tx, double sx, double r) {
        return AffineTransform::identity()
            .prepending(AffineTransform::scale(sx, sx))
            .prepending(AffineTransform::rotation(r))
            .prepending(AffineTransform::translation(tx, 0));
    };
    // The origin moves to (10, 0) and the quarter turn carries it to (0, 10). With the translation
    // applied last it would end at (10, 0).
    const Point rotated = build(10, 1, std::numbers::pi / 2).apply(Point{0, 0});
    EXPECT_NEAR(rotated.x, 0, 1e-12);
    EXPECT_NEAR(rotated.y, 10, 1e-12);
    // Translated to 10, then doubled to 20; the opposite order would give 10.
    EXPECT_EQ(build(10, 2, 0).apply(Point{0, 0}), (Point{20, 0}));

    // The determinant is 2 * 3 - 1 * (-1) = 7, so this transform has an inverse.
    const AffineTransform t{2, 1, -1, 3, 5, 7};
    const Point p{1.5, -2};
    const Point back = t.inverted().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    // A scale of 0 cannot be undone; the inverse is then defined as the identity, so no infinities
    // or NaNs come out.
    EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::identity());
}

TEST(ImageGeometry, TransformsMoveTheExtent) {
    const Image image = Image::fromPixels(realFrame(64, 48).view(), ColorSpace::sRGB);
    EXPECT_EQ(image.extent(), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(image.translated(-960, 10).extent(), (Rect{-960, 10, 64, 48}));
    EXPECT_EQ(image.transformed(AffineTransform::scale(2, 0.5)).extent(), (Rect{0, 0, 128, 24}));
    // A counter-clockwise quarter turn takes the corner (0, 48) to (-48, 0), so the extent lies
    // left of the origin with its sides swapped.
    const Rect turned = image.transformed(AffineTransform::rotation(std::numbers::pi / 2)).extent();
    EXPECT_NEAR(turned.x, -48, 1e-9);
    EXPECT_NEAR(turned.width, 48, 1e-9);
    EXPECT_NEAR(turned.height, 64, 1e-9);
    // A scale of zero collapses the picture to no area, and the result counts as empty.
    EXPECT_TRUE(image.transformed(AffineTransform::scale(0, 0)).isEmpty());
    EXPECT_TRUE(Image::constantColor(Color::white()).translated(3.5, 1).extent().isInfinite());
}

TEST(ImageGeometry, WholePixelTranslationsCopyPixelsExactly) {
    const Bgra8Frame frame = realFrame(64, 48);
    const Image moved = Image::fromPixels(frame.view(), ColorSpace::sRGB).translated(7, -3).translated(-2, 1);
    // The two moves add up to (5, -2), where these bounds start. Equal bytes show that whole-pixel
    // moves do not blend neighbouring pixels.
    const Bgra8Frame out = renderBgra8(moved, {5, -2, 64, 48});
    EXPECT_EQ(out.bytes, frame.bytes);
}

TEST(ImageGeometry, FractionalTranslationSamplesBilinearly) {
    const Bgra8Frame frame = realFrame(64, 48);
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    const PixelRect bounds{0, 0, 64, 48};
    const auto original = renderWorking(image, bounds);
    const auto shifted = renderWorking(image.translated(0.25, 0), bounds);
    // Pixel x of the result is 0.75 of pixel x and 0.25 of pixel x − 1 of the original.
    for (int y = 0; y < 48; y += 7) {
        // Starts at 1 because pixel 0 has no left neighbour in the original; that edge is checked
        // separately below.
        for (int x = 1; x < 64; x += 5) {
            for (int k = 0; k < 4; ++k) {
                const float expected =
                    0.75f * pixelAt(original, bounds, x, y)[k] + 0.25f * pixelAt(original, bounds, x - 1, y)[k];
                EXPECT_NEAR(pixelAt(shifted, bounds, x, y)[k], expected, 1e-6f);
            }
        }
    }
    // The left edge fades in from transparent.
    EXPECT_NEAR(pixelAt(shifted, bounds, 0, 10)[3], 0.75f, 1e-6f);
}

TEST(ImageGeometry, QuarterTurnMovesEveryPixelOntoAPixel) {
    const Bgra8Frame frame = realFrame(64, 48);
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    // Turned counter-clockwise about the origin, then moved back to x ≥ 0: (x, y) → (47 − y, x).
    const Image turned = image.transformed(
        AffineTransform::rotation(std::numbers::pi / 2).concatenating(AffineTransform::translation(48, 0)));
    // The turn swaps width and height, so each render needs its own bounds for pixelAt.
    const PixelRect source{0, 0, 64, 48}, target{0, 0, 48, 64};
    const auto before = renderWorking(image, source), after = renderWorking(turned, target);
    for (int y = 0; y < 48; y += 3) {
        for (int x = 0; x < 64; x += 3) {
            for (int k = 0; k < 4; ++k) {
                // The centre (x + 0.5, y + 0.5) turns to (-y - 0.5, x + 0.5) and moves by 48 to
                // (47.5 - y, x + 0.5), the centre of pixel (47 - y, x). The tolerance covers the
                // rounding in the rotation's sine and cosine.
                EXPECT_NEAR(pixelAt(after, target, 47 - y, x)[k], pixelAt(before, source, x, y)[k], 1e-6f);
            }
        }
    }
}

TEST(ImageGeometry, CropKeepsPixelsWhoseCentreIsInside) {
    const Image white = Image::constantColor(Color::white());
    // The right edge is 2 + 3.4 = 5.4. Pixel 5 is partly covered, but its centre at 5.5 is
    // outside, so it is dropped whole and not faded.
    const Image cropped = white.cropped({2, 1, 3.4, 2});
    EXPECT_EQ(cropped.extent().x, 2);
    EXPECT_NEAR(cropped.extent().width, 3.4, 1e-12);
    EXPECT_EQ(cropped.extent().height, 2);
    const PixelRect bounds{0, 0, 8, 4};
    const auto out = renderWorking(cropped, bounds);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Centres x + 0.5 in [2, 5.4) and y + 0.5 in [1, 3).
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 2;
            EXPECT_EQ(pixelAt(out, bounds, x, y)[3], inside ? 1.0f : 0.0f) << x << "," << y;
        }
    }
    EXPECT_TRUE(white.cropped({10, 10, 0, 5}).isEmpty());
    const Image frame = Image::fromPixels(realFrame(64, 48).view(), ColorSpace::sRGB);
    // A crop that contains the whole extent changes nothing, and the recipe gets no extra step for
    // it.
    EXPECT_TRUE(frame.cropped({-10, -10, 100, 100}).isSameRecipe(frame));
}

TEST(ImageGeometry, ClampToExtentRepeatsTheEdgePixels) {
    const Bgra8Frame frame = realFrame(64, 48);
    const Image clamped = Image::fromPixels(frame.view(), ColorSpace::sRGB).clampedToExtent();
    EXPECT_TRUE(clamped.extent().isInfinite());
    // Reaches 5 pixels past the frame on the left and right, and 4 below and above.
    const PixelRect bounds{-5, -4, 74, 56};
    const auto out = renderWorking(clamped, bounds);
    const auto inside = renderWorking(Image::fromPixels(frame.view(), ColorSpace::sRGB), {0, 0, 64, 48});
    const PixelRect frameBounds{0, 0, 64, 48};
    // Each row holds a point outside the frame and the pixel it must repeat, found by clamping x
    // to 0..63 and y to 0..47. Two are corners, where both coordinates clamp.
    for (const auto& [x, y, sx, sy] : {std::array{-5, -4, 0, 0}, std::array{68, 51, 63, 47}, std::array{-1, 20, 0, 20},
                                       std::array{30, 50, 30, 47}, std::array{66, 10, 63, 10}}) {
        for (int k = 0; k < 4; ++k) {
            // Compared exactly, because clamping repeats a pixel and must not mix it with its
            // neighbours.
            EXPECT_EQ(pixelAt(out, bounds, x, y)[k], pixelAt(inside, frameBounds, sx, sy)[k]) << x << "," << y;
        }
    }
    // Clamped, blurred by nothing and cropped back gives the frame.
    EXPECT_EQ(renderBgra8(clamped.cropped({0, 0, 64, 48}), {0, 0, 64, 48}).bytes, frame.bytes);
}

TEST(ImageGeometry, SourceOverCompositesPremultipliedColour) {
    const Image red = Image::constantColor({1, 0, 0, 0.5}).cropped({0, 0, 2, 2});
    const Image blue = Image::constantColor({0, 0, 1, 1}).cropped({1, 0, 2, 2});
    const Image composed = red.compositedOver(blue);
    EXPECT_EQ(composed.extent(), (Rect{0, 0, 3, 2}));
    // One row is enough, since both rectangles cover the same rows.
    const PixelRect bounds{0, 0, 3, 1};
    const auto out = renderWorking(composed, bounds);
    // Red alone, red over blue, blue alone.
    EXPECT_NEAR(pixelAt(out, bounds, 0, 0)[0], 0.5f, 1e-6f);
    EXPECT_NEAR(pixelAt(out, bounds, 0, 0)[3], 0.5f, 1e-6f);
    // The red is already premultiplied to 0.5 and is added as it is; the blue keeps 1 - 0.5 of
    // itself, and alpha becomes 0.5 + 0.5 * 1 = 1.
    EXPECT_NEAR(pixelAt(out, bounds, 1, 0)[0], 0.5f, 1e-6f);
    EXPECT_NEAR(pixelAt(out, bounds, 1, 0)[2], 0.5f, 1e-6f);
    EXPECT_NEAR(pixelAt(out, bounds, 1, 0)[3], 1.0f, 1e-6f);
    EXPECT_NEAR(pixelAt(out, bounds, 2, 0)[2], 1.0f, 1e-6f);
    // An empty image on top gives back the very recipe of the one below, with no compositing step
    // added.
    EXPECT_TRUE(Image().compositedOver(blue).isSameRecipe(blue));
}

}  // namespace
