/*
 * Renders transitions between two generated pictures, A and B, and compares the pixels with values
 * the tests work out by plain arithmetic. Both pictures are first rendered to floats; helpers then
 * say what a pixel should be for a given direction and progress, and the rendered frame is held
 * against that. Pushes and slides move whole pixels and must match exactly, while dissolves, dips
 * and wipes compute new values and get a small tolerance. The last tests cover empty pictures and
 * renderers whose filter registry is empty or holds just the blend filters.
 */
#include "EffectsEngine/TransitionRenderer.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "TransitionTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using namespace TransitionTest;
using Imaging::Image;
using Imaging::PixelRect;
using Imaging::Rect;

// Labels a failure with type, direction and progress; the direction is left out for types that
// have none.
std::string describe(const TransitionType& type, double progress) {
    std::string text(type.caseName());
    if (type.direction()) text += std::string(" ") + std::string(CoreMediaPlus::rawValue(*type.direction()));
    return text + " at " + std::to_string(progress);
}

/// Counts the pixels of `actual` that are not exactly `expected(x, y)`, reporting the first.
int exactMismatches(const FloatPixels& actual, const std::function<Rgba(int x, int y)>& expected) {
    int count = 0;
    // The loops start at the bounds' own origin, which is not always zero: the union used further
    // down begins at y = −6.
    for (int y = actual.bounds.y; y < actual.bounds.maxY(); ++y) {
        for (int x = actual.bounds.x; x < actual.bounds.maxX(); ++x) {
            // Exact equality is meant here, because moved pixels are copied and not computed.
            if (actual.at(x, y) == expected(x, y)) continue;
            if (count++ == 0) ADD_FAILURE() << "first mismatch at (" << x << ", " << y << ")";
        }
    }
    return count;
}

// A shift in whole pixels. The y axis points up, so a positive dy moves a picture upwards.
struct Offset {
    int dx = 0;
    int dy = 0;
};

/// What a push or slide must show: B moved by `b` wherever it lands, else A moved by `a`, else transparent.
Rgba movedPixel(const FloatPixels& a, Offset aOffset, const FloatPixels& b, Offset bOffset, int x, int y) {
    // The upper bounds are exclusive, so pictures placed edge to edge share no column or row at
    // the seam.
    const auto inside = [](const FloatPixels& p, int px, int py) {
        return px >= p.bounds.x && px < p.bounds.maxX() && py >= p.bounds.y && py < p.bounds.maxY();
    };
    // The offset is subtracted to find which source pixel lands at (x, y): with B moved by 48,
    // column 50 shows B's column 2. B is tested first because it covers A, which matters in
    // slides, where A stays in place underneath.
    if (inside(b, x - bOffset.dx, y - bOffset.dy)) return b.at(x - bOffset.dx, y - bOffset.dy);
    if (inside(a, x - aOffset.dx, y - aOffset.dy)) return a.at(x - aOffset.dx, y - aOffset.dy);
    return {0, 0, 0, 0};
}

TEST(TransitionRenderer, PushLeftAtHalfShowsTheRightHalfOfAThenTheLeftHalfOfB) {
    const Image a = patternImage(1920, 1080, 0.1f);
    const Image b = patternImage(1920, 1080, 0.6f);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);

    const Image frame = TransitionRenderer().render(a, b, TransitionType::push(TransitionDirection::left), 0.5);
    // Side by side, the moved pictures reach from −960 to 2880; the frame must still be cropped to
    // the area of the pictures.
    EXPECT_EQ(frame.extent(), (Rect{0, 0, 1920, 1080}));
    const FloatPixels pixels = renderFloats(frame, {0, 0, 1920, 1080});
    // Column 0 reads A's column 960, and column 960 reads B's column 0.
    EXPECT_EQ(exactMismatches(pixels,
                              [&](int x, int y) { return x < 960 ? aPixels.at(x + 960, y) : bPixels.at(x - 960, y); }),
              0);
}

// The offsets of A and B for each direction, as whole pixels of a 64 × 36 union at a progress whose
// multiples of 64 and 36 are whole.
Offset outgoingOffset(TransitionDirection d, int w, int h, double p) {
    // A leaves in the direction of the move and has gone a full frame at progress 1. At 0.25, left
    // gives −16 for a width of 64.
    switch (d) {
    case TransitionDirection::left:
        return {int(-w * p), 0};
    case TransitionDirection::right:
        return {int(w * p), 0};
    case TransitionDirection::up:
        return {0, int(h * p)};
    case TransitionDirection::down:
        return {0, int(-h * p)};
    }
    // Reached by a value outside the four cases; without it the function could end without
    // returning anything.
    return {};
}
// B starts a full frame away on the side opposite to the move and arrives at zero offset at
// progress 1. For left at 0.25 it sits at 48 while A is at −16: the two stay exactly 64 apart, so
// a push shows no gap or overlap.
Offset incomingOffset(TransitionDirection d, int w, int h, double p) {
    switch (d) {
    case TransitionDirection::left:
        return {int(w * (1 - p)), 0};
    case TransitionDirection::right:
        return {int(-w * (1 - p)), 0};
    case TransitionDirection::up:
        return {0, int(-h * (1 - p))};
    case TransitionDirection::down:
        return {0, int(h * (1 - p))};
    }
    return {};
}

TEST(TransitionRenderer, PushesAndSlidesMoveTheImagesByTheProgressInEveryDirection) {
    const Image a = patternImage(64, 36, 0.2f);
    const Image b = patternImage(64, 36, 0.7f);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);
    const TransitionRenderer renderer;
    for (auto direction : CoreMediaPlus::allCases<TransitionDirection>()) {
        for (bool isPush : {true, false}) {
            const TransitionType type = isPush ? TransitionType::push(direction) : TransitionType::slide(direction);
            // Quarters are exact in binary and give whole pixels here, 16 of 64 and 9 of 36, which
            // the exact comparison relies on.
            for (double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                SCOPED_TRACE(describe(type, p));
                const Image frame = renderer.render(a, b, type, p);
                // Checked separately because exactMismatches walks just the bounds of the pixels
                // it is given and would not notice a frame that is too small.
                ASSERT_EQ(frame.extent(), (Rect{0, 0, 64, 36}));
                // In a slide A does not move; B alone travels and covers it.
                const Offset aOffset = isPush ? outgoingOffset(direction, 64, 36, p) : Offset{};
                const Offset bOffset = incomingOffset(direction, 64, 36, p);
                EXPECT_EQ(
                    exactMismatches(renderFloats(frame),
                                    [&](int x, int y) { return movedPixel(aPixels, aOffset, bPixels, bOffset, x, y); }),
                    0);
            }
        }
    }
}

TEST(TransitionRenderer, SlideUpStartsWithAAndEndsWithBCoveringIt) {
    const Image a = patternImage(32, 18, 0.3f);
    const Image b = patternImage(32, 18, 0.8f);
    const TransitionRenderer renderer;
    const auto slideUp = TransitionType::slide(TransitionDirection::up);
    // At progress 0, B lies a full height below the frame, so nothing of it may show; at 1 it
    // hides A completely. Both ends must match with no difference at all.
    EXPECT_EQ(maxDifference(renderFloats(renderer.render(a, b, slideUp, 0)), renderFloats(a)), 0);
    EXPECT_EQ(maxDifference(renderFloats(renderer.render(a, b, slideUp, 1)), renderFloats(b)), 0);
}

TEST(TransitionRenderer, ImagesOfDifferentSizesAreComposedOverTheirUnion) {
    // A: 64 × 36 at the origin; B: 40 × 48 placed at (8, −6). Union: (0, −6, 64, 48).
    const Image a = patternImage(64, 36, 0.15f);
    // B now covers x from 8 to 48 and y from −6 to 42, so it sticks out below A and above it but
    // is narrower.
    const Image b = patternImage(40, 48, 0.65f).translated(8, -6);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);
    const Rect union_{0, -6, 64, 48};
    const TransitionRenderer renderer;

    // Just the extent is checked at 0.3, since a shift such as 0.3 × 48 = 14.4 is not a whole
    // pixel.
    for (const auto& type :
         {TransitionType::wipe(TransitionDirection::left), TransitionType::crossDissolve(),
          TransitionType::push(TransitionDirection::down), TransitionType::slide(TransitionDirection::right)})
        EXPECT_EQ(renderer.render(a, b, type, 0.3).extent(), union_) << describe(type, 0.3);

    // The union's width (64) and height (48) set the distances: at 0.25, 16 across or 12 up and down.
    const struct {
        TransitionType type;
        Offset a, b;
    } cases[] = {
        {TransitionType::push(TransitionDirection::left), {-16, 0}, {48, 0}},
        {TransitionType::push(TransitionDirection::up), {0, 12}, {0, -36}},
        {TransitionType::slide(TransitionDirection::down), {0, 0}, {0, 36}},
    };
    // Push left moves A by −16 and B by 64 − 16 = 48. Measuring by B's own width of 40 would move
    // it by 30 instead, so the table catches a distance taken from one picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.type, 0.25));
        // The frame is cropped to the union; where neither picture lands it is transparent.
        const Image frame = renderer.render(a, b, c.type, 0.25);
        // Says that the extent lies within the union without having to fill it: after the push
        // left, columns 48 to 55 hold neither picture.
        EXPECT_EQ(frame.extent().unionWith(union_), union_);
        // The whole union is rendered explicitly, so the uncovered pixels are compared as well.
        EXPECT_EQ(exactMismatches(renderFloats(frame, PixelRect{0, -6, 64, 48}),
                                  [&](int x, int y) { return movedPixel(aPixels, c.a, bPixels, c.b, x, y); }),
                  0);
    }
}

TEST(TransitionRenderer, CrossDissolveIsALinearMixAtTheClampedProgress) {
    const Image a = patternImage(48, 27, 0.25f);
    const Image b = patternImage(48, 27, 0.75f);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);
    const TransitionRenderer renderer;
    const struct {
        double progress, mix;
    } cases[] = {{0, 0}, {0.2, 0.2}, {0.5, 0.5}, {0.9, 0.9},
                 {1, 1}, {-0.3, 0},  {1.7, 1},   {std::numeric_limits<double>::quiet_NaN(), 0}};
    // Progress outside 0 to 1 is limited to the nearer end, and NaN counts as 0 and shows A. A
    // bare std::clamp would let NaN through, because its comparisons with NaN are false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        const FloatPixels frame = renderFloats(renderer.render(a, b, TransitionType::crossDissolve(), c.progress));
        const float t = float(c.mix);
        EXPECT_LE(
            maxDifference(frame, combined(aPixels, bPixels, [t](float x, float y) { return x * (1 - t) + y * t; })),
            1e-6f);
    }
}

TEST(TransitionRenderer, DipsScaleTheExposureOfAThenB) {
    const Image a = patternImage(40, 24, 0.35f);
    const Image b = patternImage(40, 24, 0.85f);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);
    const TransitionRenderer renderer;
    const struct {
        TransitionType type;
        double progress;
        bool showsB;
        double stops;
    } cases[] = {
        {TransitionType::dipToBlack(), 0, false, 0},    {TransitionType::dipToBlack(), 0.25, false, -5},
        {TransitionType::dipToBlack(), 0.5, true, -10}, {TransitionType::dipToBlack(), 0.75, true, -5},
        {TransitionType::dipToBlack(), 1, true, 0},     {TransitionType::dipToWhite(), 0.25, false, 5},
        {TransitionType::dipToWhite(), 0.5, true, 10},  {TransitionType::dipToWhite(), 0.75, true, 5},
        {TransitionType::dipToWhite(), 1.7, true, 0},
    };
    // The exposure moves by 20 stops per unit of progress, to 10 stops at the middle and back to
    // 0: at 0.25 and 0.75 it is 5. The picture changes at the middle, with 0.5 itself already
    // showing B. Black is therefore a gain of 1/1024 rather than zero, and 1.7 is treated as 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.type, c.progress));
        const FloatPixels& source = c.showsB ? bPixels : aPixels;
        const float gain = float(std::exp2(c.stops));
        FloatPixels expected = source;
        for (std::size_t i = 0; i < expected.values.size(); ++i)
            if (i % 4 != 3) expected.values[i] *= gain;  // colour only: the pictures are opaque
        const FloatPixels frame = renderFloats(renderer.render(a, b, c.type, c.progress));
        // At 10 stops the values are 1024 times larger and so is their float rounding, so the
        // tolerance grows with the gain; darkening keeps the plain 1e-6.
        EXPECT_LE(maxDifference(frame, expected), 1e-6f * std::max(1.0f, gain));
    }
}

/// The wipe mask at a pixel: the gradient's level (white at the edge B enters from), brightened by
/// (p − 0.5) × 20 stops and limited to [0, 1].
float wipeMask(TransitionDirection d, int x, int y, int w, int h, double p) {
    // Levels are taken at pixel centres, so the first of 64 columns has 0.5 / 64 and not 0.
    const double across = (x + 0.5) / w, upwards = (y + 0.5) / h;
    double level = 0;
    // For left, B comes in from the right edge, so the level rises with x. For up it comes in from
    // the bottom, where y is smallest, so the level falls as y grows.
    switch (d) {
    case TransitionDirection::left:
        level = across;
        break;
    case TransitionDirection::right:
        level = 1 - across;
        break;
    case TransitionDirection::up:
        level = 1 - upwards;
        break;
    case TransitionDirection::down:
        level = upwards;
        break;
    }
    // Limiting must follow the gain. At p = 0.5 the gain is 1 and the mask is the bare gradient;
    // at p = 1 it is 1024, so even a level of 0.5 / 64 becomes 8 and is cut to 1, giving B
    // everywhere. At p = 0 the mask stays just under 1/1024 at the entry edge, so the frame is
    // very close to A but not identical.
    return float(std::clamp(level * std::exp2((p - 0.5) * 20), 0.0, 1.0));
}

TEST(TransitionRenderer, WipesRevealBFromTheEntryEdgeThroughAnExposedGradient) {
    const Image a = patternImage(64, 40, 0.05f);
    const Image b = patternImage(64, 40, 0.55f);
    const FloatPixels aPixels = renderFloats(a), bPixels = renderFloats(b);
    const TransitionRenderer renderer;
    for (auto direction : CoreMediaPlus::allCases<TransitionDirection>()) {
        // The inner values give gains of 1/4 and 4. At 0.6, pixels with a level of 0.25 or more
        // are already fully B.
        for (double p : {0.0, 0.4, 0.5, 0.6, 1.0}) {
            const auto type = TransitionType::wipe(direction);
            SCOPED_TRACE(describe(type, p));
            const FloatPixels frame = renderFloats(renderer.render(a, b, type, p));
            // Keeps the largest error over all pixels and channels, so a bad frame gives one
            // failure instead of thousands.
            float worst = 0;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const float m = wipeMask(direction, x, y, 64, 40, p);
                    const Rgba got = frame.at(x, y), from = aPixels.at(x, y), to = bPixels.at(x, y);
                    for (int i = 0; i < 4; ++i)
                        worst = std::max(worst, std::abs(got[i] - (from[i] + (to[i] - from[i]) * m)));
                }
            }
            EXPECT_LE(worst, 1e-5f);
        }
    }
}

// Built from the list of directions, so a direction added later is covered by the tests that use
// it.
std::vector<TransitionType> everyKind() {
    std::vector<TransitionType> types = {TransitionType::crossDissolve(), TransitionType::dipToBlack(),
                                         TransitionType::dipToWhite()};
    for (auto d : CoreMediaPlus::allCases<TransitionDirection>())
        types.insert(types.end(), {TransitionType::wipe(d), TransitionType::push(d), TransitionType::slide(d)});
    return types;
}

// A missing frame reaches the renderer as an empty picture.
TEST(TransitionRenderer, EmptyPicturesGiveEmptyFramesAndLeaveTheOtherPicture) {
    const Image b = patternImage(24, 16, 0.4f);
    const FloatPixels bPixels = renderFloats(b);
    const TransitionRenderer renderer;
    for (const auto& type : everyKind()) {
        SCOPED_TRACE(describe(type, 1));
        EXPECT_TRUE(renderer.render(Image(), Image(), type, 0.5).isEmpty());
        // Progress 1 is used because each kind then shows B unchanged: dips are back at 0 stops,
        // the wipe mask is 1 everywhere and moved pictures have arrived. The empty A must not
        // enlarge the frame either.
        const Image frame = renderer.render(Image(), b, type, 1);
        ASSERT_EQ(frame.extent(), b.extent());
        EXPECT_EQ(maxDifference(renderFloats(frame), bPixels), 0);
    }
}

TEST(TransitionRenderer, MissingFiltersFallBackInsteadOfFailing) {
    const Image a = patternImage(16, 16, 0.1f);
    const Image b = patternImage(16, 16, 0.9f);

    const Imaging::FilterRegistry noFilters;
    const TransitionRenderer bare(noFilters);
    // Without their filters these types become a hard cut at the middle: 0.49 gives back A, and
    // 0.5 already gives B.
    for (const auto& type : {TransitionType::crossDissolve(), TransitionType::wipe(TransitionDirection::up)}) {
        SCOPED_TRACE(describe(type, 0));
        EXPECT_TRUE(bare.render(a, b, type, 0.49).isSameRecipe(a));
        EXPECT_TRUE(bare.render(a, b, type, 0.5).isSameRecipe(b));
    }
    // Without an exposure filter a dip is the plain cut.
    EXPECT_TRUE(bare.render(a, b, TransitionType::dipToBlack(), 0.25).isSameRecipe(a));
    EXPECT_TRUE(bare.render(a, b, TransitionType::dipToWhite(), 0.75).isSameRecipe(b));
    // Pushes use no filters at all.
    EXPECT_EQ(maxDifference(renderFloats(bare.render(a, b, TransitionType::push(TransitionDirection::left), 1)),
                            renderFloats(b)),
              0);

    // A wipe without a gradient blends through a white mask: B at once.
    Imaging::FilterRegistry blendsOnly;
    Imaging::registerBlendFilters(blendsOnly);
    // With a gradient, the mask at 0.1 would be at most 2^−8, leaving nearly pure A. A frame equal
    // to B therefore shows that the white mask was used.
    const FloatPixels frame =
        renderFloats(TransitionRenderer(blendsOnly).render(a, b, TransitionType::wipe(TransitionDirection::left), 0.1));
    EXPECT_LE(maxDifference(frame, renderFloats(b)), 1e-6f);  // the mask's luminance weights sum to 1 in float
}

}  // namespace
