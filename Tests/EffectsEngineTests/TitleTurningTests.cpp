// A title whose turn changes every frame is drawn once unturned and turned by resampling: its pictures differ from
// the title drawn turned only by the resampling, its shadow keeps its offset in the frame's pixels, a frame is the
// same whatever frames were asked for before, and only a generator whose rotation track changes takes that road.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EffectsEngine/TitleGenerator.h"
#include "EffectsEngine/TitleRenderer.h"
#include "TitleTestSupport.h"

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;

namespace {

constexpr TitleSize frame{640, 360};

std::vector<std::uint8_t> bytesOf(const Platform::Imaging::Image& image, TitleSize size = frame) {
    return TitleTest::frameBytes(image, int(size.width), int(size.height));
}

using TitleTest::fullTitle;

KeyframeTrack track(double from, double to) { return TitleTest::linearTrack(from, to); }

// Differences of alpha, where the ink is.
struct Difference {
    int largest = 0;         // of one pixel
    double summed = 0;       // over the picture
    double net = 0;          // over the picture, signed
    double summedAlpha = 0;  // the first picture's: what the sums are set against
};

Difference differenceOf(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    for (std::size_t i = 3; i < a.size(); i += 4) {
        const int byte = std::abs(int(a[i]) - int(b[i]));
        d.largest = std::max(d.largest, byte);
        d.summed += byte;
        d.net += int(b[i]) - int(a[i]);
        d.summedAlpha += a[i];
    }
    return d;
}

}  // namespace

// Each look drawn turned and turned by resampling, at several turns and sizes, inside the frame. A glyph's edge
// resampled is smoothed by the bilinear filter, so one pixel's alpha may be off by much and the summed difference is
// a tenth or so of the ink for small text (measured: at most 97 of 255, 18 % at 21 pixels, 11 % at 37), but nothing
// is gained or lost (the signed sum under 0.3 %). A shadow's offset turned with the text, a turn the wrong way or about
// another point put ink pixels away and fail the sums.
TEST(TitleRenderer, ATitleTurnedByResamplingIsTheTitleDrawnTurned) {
    struct Look {
        const char* name;
        std::function<void(TitleTemplate&)> change;
    };
    const Look looks[] = {
        {"box, shadow and outline", [](TitleTemplate&) {}},
        {"no box", [](TitleTemplate& t) { t.backgroundColor.reset(); }},
        {"no shadow", [](TitleTemplate& t) { t.shadowEnabled = false; }},
        {"no outline", [](TitleTemplate& t) { t.outlineEnabled = false; }},
        {"text alone",
         [](TitleTemplate& t) { t.shadowEnabled = false, t.outlineEnabled = false, t.backgroundColor.reset(); }},
        {"a far, sharp shadow",
         [](TitleTemplate& t) {
             t.shadowOffset = {9, -6}, t.shadowBlur = 1, t.backgroundColor.reset();
         }},
        {"left aligned off the centre",
         [](TitleTemplate& t) {
             t.alignment = TextAlignment::left, t.position = {0.3, 0.62};
         }},
    };
    const double turns[] = {0, 0.3, 0.7853981, 1.6707963, -2.5};
    const double scales[] = {0.7, 1.25};
    const TitleRenderer renderer;
    for (const Look& look : looks) {
        for (const double scale : scales) {
            TitleTemplate title = fullTitle();
            look.change(title);
            title.scale = scale;
            const auto unturned = renderer.drawUnturned(title, frame);
            ASSERT_TRUE(unturned);
            for (const double turn : turns) {
                SCOPED_TRACE(std::string(look.name) + ", scale " + std::to_string(scale) + ", turn " +
                             std::to_string(turn));
                title.rotation = turn;
                const auto A = bytesOf(renderer.render(title, frame)),
                           B = bytesOf(TitleRenderer::turned(*unturned, title, frame));
                const Difference d = differenceOf(A, B);
                EXPECT_LE(d.largest, 110);
                EXPECT_LE(d.summed, (scale < 1 ? 0.2 : 0.125) * d.summedAlpha);
                EXPECT_LE(std::abs(d.net), 0.005 * d.summedAlpha);
            }
        }
    }
}

// A turned picture is cropped to where its parts reached (`paintTurned` says where), not searched for its ink: that
// place holds every pixel that is not 0, whatever the turn and wherever the memory's window lies over the title, and
// is at most a dozen pixels wider than the ink (the parts' faintest edges round to 0).
TEST(TitleRenderer, ATurnedPictureSaysWhereItPainted) {
    namespace Text = Platform::Text;
    TitleTemplate title = fullTitle();
    title.shadowOffset = {9, -6};
    const auto unturned = TitleRenderer().drawUnturned(title, frame);
    ASSERT_TRUE(unturned);
    struct Window {
        const char* name;
        double left, bottom;  // of the reach's lower-left corner, in pixels
        int width, height;    // less than the reach's: cut
    };
    const Window windows[] = {{"the whole reach", 0, 0, 0, 0},
                              {"its upper right part", 40, 25, -40, -25},
                              {"its lower left part", 0, 0, -60, -30}};
    for (const double turn : {0.0, 0.3, 0.7853981, 1.6707963, -2.5, 3.1415926}) {
        for (const Window& window : windows) {
            SCOPED_TRACE(std::string(window.name) + ", turn " + std::to_string(turn));
            Text::TurnedLayers layers;
            layers.box = &unturned->box;
            layers.shadow = &unturned->shadow;
            layers.shadowOffset = {9, -6};
            layers.layer = &unturned->layer;
            layers.radians = turn;
            layers.anchor = {320.25, 180.5};
            const Text::TextRect reach = Text::turnedReach(layers);
            const int width = int(std::ceil(reach.width)) + window.width;
            const int height = int(std::ceil(reach.height)) + window.height;
            std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0xAB);
            const Text::WrittenPixels painted =
                Text::paintTurned(layers, pixels.data(), width, height, std::ptrdiff_t(width) * 4,
                                  {std::floor(reach.x) + window.left, std::floor(reach.y) + window.bottom});
            ASSERT_FALSE(painted.isEmpty());
            int left = width, right = 0, top = height, bottom = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
                    if (!(p[0] | p[1] | p[2] | p[3])) continue;
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
            ASSERT_LT(left, right);
            const int paintedRight = painted.x + painted.width, paintedBottom = painted.y + painted.height;
            EXPECT_LE(painted.x, left);
            EXPECT_GE(paintedRight, right);
            EXPECT_LE(painted.y, top);
            EXPECT_GE(paintedBottom, bottom);
            EXPECT_GE(painted.x, std::max(left - 12, 0));
            EXPECT_LE(paintedRight, std::min(right + 12, width));
            EXPECT_GE(painted.y, std::max(top - 12, 0));
            EXPECT_LE(paintedBottom, std::min(bottom + 12, height));
        }
    }
}

// A turning title's frame is the same whatever was asked for before it: frames in order, backwards, and jumping about
// (as a seek does) on one generator, each alike on a generator of its own, and alike for a title that grows and changes
// colour as it turns (a new unturned drawing for every frame).
TEST(TitleGenerator, ATurningTitlesFrameDoesNotDependOnTheFramesBefore) {
    const auto colourTrack = [] {
        KeyframeTrack t;
        t.addKeyframe({Rational(0, 1), ParameterValue::ofColor(1, 1, 1, 1), KeyframeTrack::Keyframe::Linear{}});
        t.addKeyframe({Rational(10, 1), ParameterValue::ofColor(1, 0.8, 0.2, 1), KeyframeTrack::Keyframe::Linear{}});
        return t;
    };
    struct Row {
        const char* name;
        std::map<std::string, KeyframeTrack> tracks;
    };
    const Row rows[] = {
        {"turning", {{"rotation", track(0, 1.5707963)}}},
        {"turning, growing and recolouring",
         {{"rotation", track(0.3, -2)}, {"scale", track(0.8, 1.2)}, {"color", colourTrack()}}},
    };
    const std::int64_t frames[] = {0, 1, 2, 125, 126, 249, 60};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<std::int64_t, std::vector<std::uint8_t>> alone;
        for (const std::int64_t index : frames)
            alone[index] = bytesOf(TitleGenerator(fullTitle(), row.tracks).generateFrame(Rational(index, 25), frame));
        const std::vector<std::int64_t> orders[] = {
            {0, 1, 2, 60, 125, 126, 249}, {249, 126, 125, 60, 2, 1, 0}, {125, 0, 249, 1, 126, 60, 2, 125, 0}};
        for (const auto& order : orders) {
            const TitleGenerator generator(fullTitle(), row.tracks);
            for (const std::int64_t index : order) {
                SCOPED_TRACE(index);
                EXPECT_EQ(bytesOf(generator.generateFrame(Rational(index, 25), frame)), alone[index]);
            }
        }
    }
}

// Only a rotation track whose value changes turns frames by resampling; a title turned by its template, or by a track
// that holds one turn, is drawn turned, as is a title too large to keep unturned (more pixels than its frame).
TEST(TitleGenerator, OnlyATurnThatChangesIsResampled) {
    TitleTemplate large = fullTitle();
    large.scale = 8;
    struct Row {
        const char* name;
        TitleTemplate title;
        std::map<std::string, KeyframeTrack> tracks;
        bool resampled;
    };
    TitleTemplate turned = fullTitle();
    turned.rotation = 0.4;
    const Row rows[] = {
        {"turn changing", fullTitle(), {{"rotation", track(0, 1.5707963)}}, true},
        {"turned by the template", turned, {}, false},
        {"one turn held by a track", fullTitle(), {{"rotation", track(0.4, 0.4)}}, false},
        {"turning, too large to keep unturned", large, {{"rotation", track(0, 1.5707963)}}, false},
    };
    const TitleRenderer renderer;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TitleGenerator generator(row.title, row.tracks);
        for (const std::int64_t index : {0, 60}) {
            SCOPED_TRACE(index);
            const TitleTemplate title = generator.templateAt(Rational(index, 25));
            const auto generated = bytesOf(generator.generateFrame(Rational(index, 25), frame));
            const auto drawn = bytesOf(renderer.render(title, frame));
            if (!row.resampled) {
                EXPECT_EQ(generated, drawn);
                continue;
            }
            const auto unturned = renderer.drawUnturned(title, frame);
            ASSERT_TRUE(unturned);
            EXPECT_EQ(generated, bytesOf(TitleRenderer::turned(*unturned, title, frame)));
            if (index != 0) {
                EXPECT_NE(generated, drawn);
            }
        }
    }
}
