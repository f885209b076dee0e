// Titles drawn on a 1920 × 1080 frame, measured from the picture's alpha channel: where the box lands for
// each placement, wrapping, the outline and the shadow, opacity, rotation, the generator's animation, and
// the inputs that give a transparent picture.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "EffectsEngine/TitleGenerator.h"
#include "EffectsEngine/TitleRenderer.h"
#include "TitleTestSupport.h"

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using TitleTest::alphaOf;
using TitleTest::coverageBox;

namespace {

constexpr int fullHdWidth = 1920;
constexpr int fullHdHeight = 1080;
constexpr TitleSize fullHd{fullHdWidth, fullHdHeight};

// A plain white title: no background, shadow or outline, so its coverage is the glyphs' ink alone.
TitleTemplate plainTitle(std::string text, TextAlignment alignment, TitlePoint position, double fontSize = 48) {
    TitleTemplate t = TitleTemplate::centerTitle(std::move(text));
    t.shadowEnabled = false;
    t.outlineEnabled = false;
    t.alignment = alignment;
    t.position = position;
    t.fontSize = fontSize;
    return t;
}

TitleLayoutBox boxOf(const TitleTemplate& t) {
    const auto placement = TitleRenderer().placement(t, fullHd);
    EXPECT_TRUE(placement.has_value());
    return placement ? placement->textBox : TitleLayoutBox{};
}

}  // namespace

TEST(TitleRenderer, LowerThirdSitsOnItsBackgroundBox) {
    const TitleTemplate t = TitleTemplate::lowerThird("Jane Doe — Director");
    const Platform::Imaging::Image image = TitleRenderer().render(t, fullHd);
    EXPECT_EQ(image.extent(), (Platform::Imaging::Rect{0, 0, fullHdWidth, fullHdHeight}));

    const TitleLayoutBox box = boxOf(t);
    EXPECT_EQ(box.x, 96);
    EXPECT_DOUBLE_EQ(box.y + box.height / 2, 162);
    EXPECT_GT(box.height, 36);  // one line of a 36-pixel font, with its leading

    // The translucent black box reaches 8 pixels beyond the text box on every side; nothing lies outside it.
    const auto plane = alphaOf(image, fullHdWidth, fullHdHeight);
    const auto covered = coverageBox(plane);
    EXPECT_EQ(covered.minX, 88);
    EXPECT_EQ(covered.maxX, int(96 + box.width + 8));
    EXPECT_NEAR(covered.minY, box.y - 8, 1.0);
    EXPECT_NEAR(covered.maxY, box.y + box.height + 8, 1.0);
    EXPECT_NEAR(plane.at(89, int(box.y) - 6), 153, 1);  // a corner of the box: 0.6 alpha, no text there
    EXPECT_EQ(TitleTest::maxAlpha(plane), 255);         // the white text is opaque
}

TEST(TitleRenderer, AlignmentPutsTheBoxOnTheAnchor) {
    struct Row {
        TextAlignment alignment;
        TitlePoint position;
        double expectedLeft;  // of the text box, given its width w
        double widthFactor;
    };
    const Row rows[] = {
        {TextAlignment::left, {0.25, 0.5}, 480, 0},
        {TextAlignment::center, {0.5, 0.5}, 960, -0.5},
        {TextAlignment::right, {1.0, 0.3}, 1920, -1},
    };
    for (const auto& row : rows) {
        const TitleTemplate t = plainTitle("Placed Title", row.alignment, row.position);
        SCOPED_TRACE(CoreMediaPlus::rawValue(row.alignment));
        const TitleLayoutBox box = boxOf(t);
        EXPECT_DOUBLE_EQ(box.x, row.expectedLeft + row.widthFactor * box.width);
        EXPECT_DOUBLE_EQ(box.y + box.height / 2, row.position.y * fullHdHeight);

        // The ink lies inside the box and fills most of its width.
        const auto ink = coverageBox(alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight));
        ASSERT_GT(ink.width(), 0);
        EXPECT_GE(ink.minX, box.x - 1);
        EXPECT_LE(ink.maxX, box.x + box.width + 1);
        EXPECT_GE(ink.minY, box.y - 1);
        EXPECT_LE(ink.maxY, box.y + box.height + 1);
        EXPECT_GT(ink.width(), 0.9 * box.width);
    }
}

TEST(TitleRenderer, LongTextWrapsAtNinetyPercentAndStaysCentred) {
    const TitleTemplate oneLine = plainTitle("Short", TextAlignment::center, {0.5, 0.5}, 72);
    const TitleTemplate longText =
        plainTitle("A title far too long to fit on one line of the frame, so it wraps onto further lines below",
                   TextAlignment::center, {0.5, 0.5}, 72);
    const TitleLayoutBox single = boxOf(oneLine);
    const TitleLayoutBox wrapped = boxOf(longText);
    EXPECT_LE(wrapped.width, std::ceil(0.9 * fullHdWidth));
    EXPECT_GT(wrapped.width, 0.6 * fullHdWidth);
    EXPECT_GE(wrapped.height, 2 * single.height - 1);
    EXPECT_DOUBLE_EQ(wrapped.y + wrapped.height / 2, 540);

    const auto ink = coverageBox(alphaOf(TitleRenderer().render(longText, fullHd), fullHdWidth, fullHdHeight));
    EXPECT_NEAR(ink.centreX(), 960, 40);
    EXPECT_NEAR(ink.centreY(), 540, 0.3 * single.height);
    EXPECT_GE(ink.minX, int(0.05 * fullHdWidth) - 1);
    EXPECT_LE(ink.maxX, int(0.95 * fullHdWidth) + 1);
}

// The ink spans the text box at every size, each line drawn whole: sizes drawn from outlines kept at 64 and 128
// pixels (scaled from 0.56 to 0.93 of them), and one that wraps and is laid out at its size. Reference outlines traced
// on the small canvas a title is measured on once lost every glyph past a few ems.
TEST(TitleRenderer, TheInkSpansTheTextBoxAtEverySize) {
    for (const double fontSize : {36.0, 57.6, 72.0, 85.7, 115.0}) {
        SCOPED_TRACE(fontSize);
        const TitleTemplate t = plainTitle("The Long Road Home\nA film about titles and tracking",
                                           TextAlignment::center, {0.5, 0.5}, fontSize);
        const TitleLayoutBox box = boxOf(t);
        const auto ink = coverageBox(alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight));
        EXPECT_NEAR(ink.minX, box.x, 0.1 * fontSize);
        EXPECT_NEAR(ink.maxX, box.x + box.width, 0.1 * fontSize);
        EXPECT_NEAR(ink.minY, box.y, 0.35 * fontSize);
        EXPECT_NEAR(ink.maxY, box.y + box.height, 0.35 * fontSize);
    }
}

TEST(TitleRenderer, OutlineRingsTheGlyphsAndShadowFallsDownRight) {
    TitleTemplate plain = plainTitle("OUTLINE", TextAlignment::center, {0.5, 0.5}, 100);
    const auto plainInk = coverageBox(alphaOf(TitleRenderer().render(plain, fullHd), fullHdWidth, fullHdHeight), 8);

    TitleTemplate outlined = plain;
    outlined.outlineEnabled = true;
    outlined.outlineWidth = 5;  // a stroke of 10 % of 100 px: 5 px outside the glyphs
    outlined.outlineColor = {1, 0, 0, 1};
    const auto outlinedPlane = alphaOf(TitleRenderer().render(outlined, fullHd), fullHdWidth, fullHdHeight);
    const auto outlinedInk = coverageBox(outlinedPlane, 8);
    EXPECT_NEAR(plainInk.minX - outlinedInk.minX, 5, 1.5);
    EXPECT_NEAR(outlinedInk.maxX - plainInk.maxX, 5, 1.5);
    EXPECT_NEAR(plainInk.minY - outlinedInk.minY, 5, 1.5);

    // A hard shadow 12 px right and 12 px down: the coverage grows by exactly that much to the right and below.
    TitleTemplate shadowed = plain;
    shadowed.shadowEnabled = true;
    shadowed.shadowOffset = {12, -12};
    shadowed.shadowBlur = 0;
    const auto shadowPlane = alphaOf(TitleRenderer().render(shadowed, fullHd), fullHdWidth, fullHdHeight);
    const auto shadowInk = coverageBox(shadowPlane, 8);
    EXPECT_EQ(shadowInk.minX, plainInk.minX);
    EXPECT_EQ(shadowInk.maxY, plainInk.maxY);
    EXPECT_NEAR(shadowInk.maxX - plainInk.maxX, 12, 1);
    EXPECT_NEAR(plainInk.minY - shadowInk.minY, 12, 1);

    // A blurred shadow spreads its coverage further, softly.
    shadowed.shadowBlur = 12;
    const auto softPlane = alphaOf(TitleRenderer().render(shadowed, fullHd), fullHdWidth, fullHdHeight);
    const auto softInk = coverageBox(softPlane, 0);
    EXPECT_GT(softInk.maxX, shadowInk.maxX + 4);
}

TEST(TitleRenderer, ShadowAlphaIsSevenTenths) {
    // A single block glyph's shadow, offset far enough to stand alone beside it.
    TitleTemplate t = plainTitle("█", TextAlignment::center, {0.5, 0.5}, 200);
    t.shadowEnabled = true;
    t.shadowOffset = {400, 0};
    t.shadowBlur = 0;
    const auto plane = alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight);
    const TitleLayoutBox box = boxOf(t);
    const int y = int(box.y + box.height / 2);
    EXPECT_EQ(plane.at(int(box.x + box.width / 2), y), 255);
    EXPECT_NEAR(plane.at(int(box.x + box.width / 2) + 400, y), 178, 1);
}

TEST(TitleRenderer, OpacityHalvesEverything) {
    TitleTemplate t = TitleTemplate::lowerThird("Half");
    const auto full = alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight);
    t.opacity = 0.5;
    const auto half = alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight);
    const TitleLayoutBox box = boxOf(t);
    const int cornerX = int(box.x) - 6;
    const int cornerY = int(box.y) - 6;
    EXPECT_NEAR(half.at(cornerX, cornerY), full.at(cornerX, cornerY) / 2.0, 1);  // background box
    EXPECT_NEAR(TitleTest::maxAlpha(half), 128, 1);                              // text over it
}

TEST(TitleRenderer, QuarterTurnStandsTheTextUpAboutTheAnchor) {
    TitleTemplate t = plainTitle("Turned Title", TextAlignment::left, {0.5, 0.5}, 60);
    t.backgroundColor = TitleColor{0, 0, 1, 1};
    const auto upright = coverageBox(alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight));
    t.rotation = std::numbers::pi / 2;
    const auto turned = coverageBox(alphaOf(TitleRenderer().render(t, fullHd), fullHdWidth, fullHdHeight));
    // Left-aligned at the anchor: the text ran right of it, and after a counter-clockwise quarter turn runs up.
    EXPECT_NEAR(turned.height(), upright.width(), 2);
    EXPECT_NEAR(turned.width(), upright.height(), 2);
    EXPECT_NEAR(turned.minY, 540 - 8, 2);
    EXPECT_NEAR(turned.centreX(), 960, 2);
}

TEST(TitleRenderer, ImpossibleInputsGiveATransparentPicture) {
    struct Case {
        const char* what;
        std::function<void(TitleTemplate&)> change;
        TitleSize size;
    };
    const Case cases[] = {
        {"scale 0", [](TitleTemplate& t) { t.scale = 0; }, fullHd},
        {"negative font size", [](TitleTemplate& t) { t.fontSize = -5; }, fullHd},
        {"frame half a pixel wide", [](TitleTemplate&) {}, {0.5, 1080}},
        {"frame of no height", [](TitleTemplate&) {}, {1920, 0}},
        {"frame beyond the drawable size", [](TitleTemplate&) {}, {40000, 1080}},
        {"position not a number", [](TitleTemplate& t) { t.position.x = std::nan(""); }, fullHd},
        {"infinite rotation", [](TitleTemplate& t) { t.rotation = INFINITY; }, fullHd},
        {"font size beyond reason", [](TitleTemplate& t) { t.fontSize = 1e12; }, fullHd},
    };
    for (const auto& c : cases) {
        TitleTemplate t = TitleTemplate::lowerThird("Nothing");
        c.change(t);
        const auto image = TitleRenderer().render(t, c.size);
        if (c.size.height > 0) {
            EXPECT_EQ(image.extent(), (Platform::Imaging::Rect{0, 0, c.size.width, c.size.height})) << c.what;
        } else {
            EXPECT_TRUE(image.isEmpty()) << c.what;
        }
        EXPECT_FALSE(TitleRenderer().placement(t, c.size).has_value()) << c.what;
        if (c.size.width >= 1 && c.size.height >= 1 && c.size.width < 4000) {
            EXPECT_EQ(TitleTest::maxAlpha(alphaOf(image, int(c.size.width), int(c.size.height))), 0) << c.what;
        }
    }
}

TEST(TitleRenderer, TextIsPlainAndBadBytesAreSafe) {
    const TitleTemplate markup = plainTitle("<b>x</b> &amp;", TextAlignment::left, {0.1, 0.5});
    const TitleTemplate bare = plainTitle("x &", TextAlignment::left, {0.1, 0.5});
    EXPECT_GT(boxOf(markup).width, 2.5 * boxOf(bare).width);  // the tags and the entity are drawn, not obeyed

    const TitleTemplate broken = plainTitle(std::string("ok \xff\xfe bad \0 nul", 16), TextAlignment::left, {0.1, 0.5});
    const auto ink = coverageBox(alphaOf(TitleRenderer().render(broken, fullHd), fullHdWidth, fullHdHeight));
    EXPECT_GT(ink.width(), 0);

    const auto empty = TitleRenderer().render(plainTitle("", TextAlignment::center, {0.5, 0.5}), fullHd);
    EXPECT_EQ(TitleTest::maxAlpha(alphaOf(empty, fullHdWidth, fullHdHeight)), 0);
}

TEST(TitleGenerator, KeyframedPositionMovesTheBoxBetweenKeyframes) {
    KeyframeTrack x;
    x.addKeyframe({Rational(0, 1), ParameterValue::ofFloat(0.2), KeyframeTrack::Keyframe::Linear{}});
    x.addKeyframe({Rational(2, 1), ParameterValue::ofFloat(0.8), KeyframeTrack::Keyframe::Linear{}});
    KeyframeTrack eased;
    eased.addKeyframe({Rational(0, 1), ParameterValue::ofFloat(0.2), KeyframeTrack::easeInOut.bezier()});
    eased.addKeyframe({Rational(2, 1), ParameterValue::ofFloat(0.8), KeyframeTrack::Keyframe::Linear{}});
    const TitleTemplate t = plainTitle("Moving", TextAlignment::center, {0.5, 0.5});

    const TitleGenerator linear(t, {{"positionX", x}});
    const TitleGenerator easedGenerator(t, {{"positionX", eased}});
    struct Row {
        Rational time;
        double expectedX;  // anchor, pixels
    };
    const Row rows[] = {{Rational(-1, 1), 0.2 * fullHdWidth}, {Rational(0, 1), 0.2 * fullHdWidth},
                        {Rational(1, 2), 0.35 * fullHdWidth}, {Rational(1, 1), 0.5 * fullHdWidth},
                        {Rational(2, 1), 0.8 * fullHdWidth},  {Rational(5, 1), 0.8 * fullHdWidth}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time.description());
        const auto ink = coverageBox(alphaOf(linear.generateFrame(row.time, fullHd), fullHdWidth, fullHdHeight));
        EXPECT_NEAR(ink.centreX(), row.expectedX, 3);
        EXPECT_NEAR(ink.centreY(), 540, 20);
    }
    // Ease-in-out lags behind linear in the first half and meets it in the middle.
    EXPECT_LT(easedGenerator.templateAt(Rational(1, 2)).position.x, 0.35);
    EXPECT_NEAR(easedGenerator.templateAt(Rational(1, 1)).position.x, 0.5, 1e-6);
}

TEST(TitleGenerator, OnlyKnownTracksOfTheRightKindApply) {
    TitleTemplate t = TitleTemplate::centerTitle("Tracks");
    auto constant = [](ParameterValue v) {
        KeyframeTrack track;
        track.addKeyframe({Rational(0, 1), std::move(v), KeyframeTrack::Keyframe::Linear{}});
        return track;
    };
    const TitleGenerator generator(t, {{"scale", constant(ParameterValue::ofInt(3))},
                                       {"fontSize", constant(ParameterValue::ofFloat(10))},
                                       {"opacity", constant(ParameterValue::ofFloat(0.25))},
                                       {"rotation", constant(ParameterValue::ofFloat(0.5))},
                                       {"positionY", constant(ParameterValue::ofFloat(0.1))},
                                       {"color", constant(ParameterValue::ofColor(1, 0, 0, 1))}});
    const TitleTemplate at = generator.templateAt(Rational(1, 1));
    EXPECT_EQ(at.scale, 1);      // an int is not a float
    EXPECT_EQ(at.fontSize, 72);  // not an animated field
    EXPECT_EQ(at.opacity, 0.25);
    EXPECT_EQ(at.rotation, 0.5);
    EXPECT_EQ(at.position, (TitlePoint{0.5, 0.1}));
    EXPECT_EQ(at.color, (TitleColor{1, 0, 0, 1}));
    EXPECT_EQ(generator.titleTemplate(), t);
}
