// The kept title pictures: a kept picture is byte for byte what drawing gives, a change to any part of the title
// or of the frame's size gives a new picture (never a stale one), the cache stays within its capacity, and the
// generator serves a still title's frames from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "EffectsEngine/TitleGenerator.h"
#include "EffectsEngine/TitlePictureCache.h"
#include "EffectsEngine/TitleRenderer.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Text/TextCanvas.h"
#include "TitleTestSupport.h"

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
namespace Imaging = Platform::Imaging;

namespace {

// A small frame keeps the many drawings and read-backs quick under the sanitizers.
constexpr TitleSize frame{640, 360};

using TitleTest::fullTitle;

// The picture as the frame shows it: every byte of it rendered to 8-bit RGBA over the frame of `size`.
std::vector<std::uint8_t> bytesOf(const Imaging::Image& image, TitleSize size) {
    return TitleTest::frameBytes(image, int(size.width), int(size.height));
}

std::vector<std::uint8_t> drawn(const TitleTemplate& title, TitleSize size = frame) {
    return bytesOf(TitleRenderer().render(title, size), size);
}

struct KeyPart {
    const char* part;
    std::function<void(TitleTemplate&, TitleSize&)> change;
};

// One change for every part of the key: each draws a different picture. (Opacity is no part of it: a fade places one
// drawing, see below.)
const std::vector<KeyPart>& keyParts() {
    static const std::vector<KeyPart> parts = {
        {"text", [](TitleTemplate& t, TitleSize&) { t.text = "The Long Road Home\nA film about titlez"; }},
        {"font", [](TitleTemplate& t, TitleSize&) { t.font = "DejaVu Serif"; }},
        {"font size", [](TitleTemplate& t, TitleSize&) { t.fontSize = 31; }},
        {"colour", [](TitleTemplate& t, TitleSize&) { t.color.g = 0.8; }},
        {"background colour", [](TitleTemplate& t, TitleSize&) { t.backgroundColor->a = 0.7; }},
        {"no background", [](TitleTemplate& t, TitleSize&) { t.backgroundColor.reset(); }},
        {"position x by a third of a pixel", [](TitleTemplate& t, TitleSize&) { t.position.x += 1.0 / 3 / 640; }},
        {"position y by a third of a pixel", [](TitleTemplate& t, TitleSize&) { t.position.y += 1.0 / 3 / 360; }},
        {"alignment", [](TitleTemplate& t, TitleSize&) { t.alignment = TextAlignment::left; }},
        {"scale", [](TitleTemplate& t, TitleSize&) { t.scale = 1.05; }},
        {"rotation", [](TitleTemplate& t, TitleSize&) { t.rotation = 0.01; }},
        {"shadow off", [](TitleTemplate& t, TitleSize&) { t.shadowEnabled = false; }},
        {"shadow offset", [](TitleTemplate& t, TitleSize&) { t.shadowOffset.width = 5; }},
        {"shadow blur", [](TitleTemplate& t, TitleSize&) { t.shadowBlur = 2; }},
        {"outline off", [](TitleTemplate& t, TitleSize&) { t.outlineEnabled = false; }},
        {"outline colour",
         [](TitleTemplate& t, TitleSize&) {
             t.outlineColor = {0.5, 0, 0, 1};
         }},
        {"outline width", [](TitleTemplate& t, TitleSize&) { t.outlineWidth = 4; }},
        {"frame width", [](TitleTemplate&, TitleSize& s) { s.width = 642; }},
        {"frame height", [](TitleTemplate&, TitleSize& s) { s.height = 362; }},
    };
    return parts;
}

}  // namespace

TEST(TitlePictureCache, KeptPicturesAreTheDrawnOnesAndAnyChangeDrawsAgain) {
    const TitleRenderer renderer;
    const TitleTemplate base = fullTitle();
    const auto baseBytes = drawn(base);
    for (const auto& part : keyParts()) {
        SCOPED_TRACE(part.part);
        TitleTemplate changed = base;
        TitleSize changedSize = frame;
        part.change(changed, changedSize);
        const auto changedBytes = drawn(changed, changedSize);
        ASSERT_NE(changedBytes, baseBytes) << "the change must show, or a stale picture would go unseen";

        TitlePictureCache cache;
        const Imaging::Image first = cache.picture(renderer, base, frame);
        EXPECT_EQ(bytesOf(first, frame), baseBytes);
        const Imaging::Image second = cache.picture(renderer, changed, changedSize);
        EXPECT_FALSE(second.isSameRecipe(first));
        EXPECT_EQ(bytesOf(second, changedSize), changedBytes);

        // Both are kept now, and served as they were drawn.
        const Imaging::Image firstAgain = cache.picture(renderer, base, frame);
        EXPECT_TRUE(firstAgain.isSameRecipe(first));
        EXPECT_EQ(bytesOf(firstAgain, frame), baseBytes);
        const Imaging::Image secondAgain = cache.picture(renderer, changed, changedSize);
        EXPECT_TRUE(secondAgain.isSameRecipe(second));
        EXPECT_EQ(bytesOf(secondAgain, changedSize), changedBytes);
        EXPECT_EQ(cache.size(), 2u);
    }
}

// Keys compare their numbers with ==, so 0 and −0 are one key: they must draw the same picture.
TEST(TitlePictureCache, SignedZerosDrawAlike) {
    struct Row {
        const char* part;
        std::function<void(TitleTemplate&, double)> set;
    };
    const Row rows[] = {
        {"position x", [](TitleTemplate& t, double zero) { t.position.x = zero; }},
        {"rotation", [](TitleTemplate& t, double zero) { t.rotation = zero; }},
        {"shadow offset",
         [](TitleTemplate& t, double zero) {
             t.shadowOffset = {zero, zero};
         }},
        {"shadow blur", [](TitleTemplate& t, double zero) { t.shadowBlur = zero; }},
        {"outline width", [](TitleTemplate& t, double zero) { t.outlineWidth = zero; }},
        {"colour",
         [](TitleTemplate& t, double zero) {
             t.color = {zero, zero, zero, 1};
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.part);
        TitleTemplate positive = fullTitle();
        TitleTemplate negative = positive;
        row.set(positive, 0.0);
        row.set(negative, -0.0);
        ASSERT_EQ(negative, positive);
        EXPECT_EQ(drawn(negative), drawn(positive));
    }
}

TEST(TitlePictureCache, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    const TitleRenderer renderer;
    TitleTemplate a = fullTitle();
    TitleTemplate b = a;
    b.text = "Second";
    TitleTemplate c = a;
    c.text = "Third";

    TitlePictureCache cache(2);
    const Imaging::Image firstA = cache.picture(renderer, a, frame);
    const Imaging::Image firstB = cache.picture(renderer, b, frame);
    EXPECT_TRUE(cache.picture(renderer, a, frame).isSameRecipe(firstA));  // a is now the most recent
    cache.picture(renderer, c, frame);                                    // b goes
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.picture(renderer, a, frame).isSameRecipe(firstA));
    const Imaging::Image secondB = cache.picture(renderer, b, frame);
    EXPECT_FALSE(secondB.isSameRecipe(firstB));
    EXPECT_EQ(bytesOf(secondB, frame), bytesOf(firstB, frame));
    EXPECT_EQ(cache.size(), 2u);

    TitlePictureCache one(0);  // taken as 1
    one.picture(renderer, a, frame);
    one.picture(renderer, b, frame);
    EXPECT_EQ(one.size(), 1u);
}

// A NaN makes a key that matches nothing, itself included: such a title is drawn (transparent) each time and
// takes no room from the titles that can be served again.
TEST(TitlePictureCache, TitlesWithANaNAreNotKept) {
    const TitleRenderer renderer;
    TitleTemplate t = fullTitle();
    t.rotation = std::nan("");
    TitlePictureCache cache;
    const Imaging::Image first = cache.picture(renderer, t, frame);
    const Imaging::Image second = cache.picture(renderer, t, frame);
    EXPECT_EQ(first.extent(), (Imaging::Rect{0, 0, 640, 360}));
    EXPECT_EQ(bytesOf(second, frame), std::vector<std::uint8_t>(640 * 360 * 4, 0));
    EXPECT_EQ(cache.size(), 0u);
    cache.picture(renderer, fullTitle(), {std::nan(""), 360});
    EXPECT_EQ(cache.size(), 0u);
}

TEST(TitlePictureCache, ThreadsSharingOneCacheGetTheDrawnPictures) {
    const TitleRenderer renderer;
    std::vector<TitleTemplate> titles;
    for (const char* text : {"One", "Two", "Three"}) {
        TitleTemplate t = fullTitle();
        t.text = text;
        titles.push_back(t);
    }
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& t : titles) expected.push_back(drawn(t));

    TitlePictureCache cache(2);
    std::vector<std::vector<Imaging::Image>> got(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            for (std::size_t n = 0; n < 6; ++n) got[i].push_back(cache.picture(renderer, titles[(i + n) % 3], frame));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_LE(cache.size(), 2u);
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t n = 0; n < got[i].size(); ++n)
            EXPECT_EQ(bytesOf(got[i][n], frame), expected[(i + n) % 3]) << "thread " << i << ", call " << n;
}

TEST(TitleGenerator, FramesThatLookAlikeAreDrawnOnce) {
    KeyframeTrack x;
    x.addKeyframe({Rational(0, 1), ParameterValue::ofFloat(0.3), KeyframeTrack::Keyframe::Linear{}});
    x.addKeyframe({Rational(1, 1), ParameterValue::ofFloat(0.7), KeyframeTrack::Keyframe::Linear{}});
    const TitleGenerator moving(fullTitle(), {{"positionX", x}});
    const TitleGenerator still(fullTitle(), {});

    const Imaging::Image firstStill = still.generateFrame(Rational(0, 1), frame);
    for (int index = 1; index < 4; ++index)
        EXPECT_TRUE(still.generateFrame(Rational(index, 25), frame).isSameRecipe(firstStill)) << index;
    EXPECT_EQ(bytesOf(firstStill, frame), drawn(fullTitle()));

    // Moving, every frame is its own picture; past the last keyframe the title holds and is kept.
    std::vector<Imaging::Image> frames;
    for (int index = 0; index < 3; ++index) {
        const Rational time(index, 25);
        frames.push_back(moving.generateFrame(time, frame));
        EXPECT_EQ(bytesOf(frames.back(), frame), drawn(moving.templateAt(time))) << index;
    }
    EXPECT_NE(bytesOf(frames[0], frame), bytesOf(frames[1], frame));
    const Imaging::Image held = moving.generateFrame(Rational(2, 1), frame);
    EXPECT_TRUE(moving.generateFrame(Rational(3, 1), frame).isSameRecipe(held));
    EXPECT_EQ(bytesOf(held, frame), drawn(moving.templateAt(Rational(5, 1))));

    // A copy of a generator serves the same kept pictures.
    const TitleGenerator copy = still;
    EXPECT_TRUE(copy.generateFrame(Rational(7, 1), frame).isSameRecipe(firstStill));
}

// A title that only moves is drawn once for each quarter-pixel phase of its anchor and placed by whole pixels:
// every frame is what drawing it there gives, and a whole-pixel move moves the very pixels.
TEST(TitlePictureCache, AMovingTitleIsDrawnOncePerPhaseAndPlacedByWholePixels) {
    const TitleRenderer renderer;
    const TitleTemplate base = fullTitle();
    const auto at = [&](double dx, double dy) {
        TitleTemplate t = base;
        t.position.x += dx / frame.width;
        t.position.y += dy / frame.height;
        return t;
    };

    TitlePictureCache cache;
    for (int step = 0; step < 12; ++step) {
        const TitleTemplate t = at(0, -60 + 1.7 * step);  // rising 1.7 px a frame, partly below the frame at first
        EXPECT_EQ(bytesOf(cache.picture(renderer, t, frame), frame), drawn(t)) << step;
    }
    EXPECT_EQ(cache.size(), 4u) << "one drawing for each of the four vertical phases";

    // Moved 5 px right and 3 px up, the pixels are the same ones, moved.
    const auto still = drawn(at(0, 0));
    const auto moved = drawn(at(5, 3));
    const int width = int(frame.width);
    std::size_t painted = 0;
    for (int row = 0; row + 3 < int(frame.height); ++row)
        for (int column = 5; column < width; ++column)
            for (int channel = 0; channel < 4; ++channel) {
                const std::uint8_t byte = still[(std::size_t(row + 3) * width + column - 5) * 4 + channel];
                ASSERT_EQ(moved[(std::size_t(row) * width + column) * 4 + channel], byte) << row << ", " << column;
                painted += byte != 0;
            }
    EXPECT_GT(painted, 10000u);

    // The anchor is drawn on the grid of quarter pixels.
    EXPECT_EQ(drawn(at(0.1, -0.1)), still);
    EXPECT_EQ(drawn(at(0.2, 0)), drawn(at(0.25, 0)));
}

// A title that fades is drawn once: each opacity is that drawing with its alpha scaled, as drawing the title at that
// opacity gives it; the same opacity asked again is the same picture.
TEST(TitlePictureCache, AFadingTitleIsDrawnOnce) {
    const TitleRenderer renderer;
    TitlePictureCache cache;
    const auto at = [](double opacity) {
        TitleTemplate t = fullTitle();
        t.opacity = opacity;
        return t;
    };
    for (double opacity : {1.0, 0.75, 0.5, 0.25, 0.0, -0.5, 1.5}) {
        SCOPED_TRACE(opacity);
        EXPECT_EQ(bytesOf(cache.picture(renderer, at(opacity), frame), frame), drawn(at(opacity)));
    }
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(drawn(at(0)), std::vector<std::uint8_t>(640 * 360 * 4, 0));
    EXPECT_EQ(drawn(at(1.5)), drawn(at(1)));
    const Imaging::Image half = cache.picture(renderer, at(0.5), frame);
    EXPECT_TRUE(cache.picture(renderer, at(0.5), frame).isSameRecipe(half));
}

// A title that would need more memory than its frame is drawn for its place alone and kept under that place; the
// byte budget bounds what the cache keeps.
TEST(TitlePictureCache, TitlesLargerThanTheFrameAreDrawnForTheirPlaceAndTheBudgetBoundsTheCache) {
    const TitleRenderer renderer;
    TitleTemplate large = fullTitle();
    large.fontSize = 300;
    ASSERT_FALSE(renderer.draw(large, frame).movableFrom);
    ASSERT_TRUE(renderer.draw(fullTitle(), frame).movableFrom);

    TitlePictureCache cache;
    TitleTemplate movedLarge = large;
    movedLarge.position.y += 1.0 / frame.height;
    EXPECT_EQ(bytesOf(cache.picture(renderer, large, frame), frame), drawn(large));
    EXPECT_EQ(bytesOf(cache.picture(renderer, movedLarge, frame), frame), drawn(movedLarge));
    EXPECT_EQ(cache.size(), 2u);

    TitlePictureCache tight(TitlePictureCache::defaultCapacity, 1);
    TitleTemplate other = fullTitle();
    other.text = "Other";
    tight.picture(renderer, fullTitle(), frame);
    EXPECT_EQ(bytesOf(tight.picture(renderer, other, frame), frame), drawn(other));
    EXPECT_EQ(tight.size(), 1u);
}

// A title whose size or turn changes every frame is drawn from glyph outlines kept from earlier frames: each frame is
// byte for byte the title drawn from scratch at that size and turn, with nothing kept.
TEST(TitleGenerator, GrowingAndTurningFramesAreTheTitleDrawnFromScratch) {
    const auto track = TitleTest::linearTrack;
    struct Row {
        const char* name;
        std::map<std::string, KeyframeTrack> tracks;
    };
    // 0.8 to 1.2 of 72 pixels crosses the 64-pixel reference size; 0.5 to 4 crosses three.
    const Row rows[] = {
        {"growing", {{"scale", track(0.8, 1.2)}}},
        {"growing far", {{"scale", track(0.5, 4)}}},
        {"turning", {{"rotation", track(0, 1.5707963)}}},
        {"growing and turning", {{"scale", track(1.2, 0.8)}, {"rotation", track(0.3, -0.3)}}},
    };
    const std::int64_t frames[] = {0, 1, 2, 3, 60, 61, 62, 124, 125, 126, 187, 249, 250};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TitleGenerator generator(fullTitle(), row.tracks);
        for (const std::int64_t index : frames) {
            SCOPED_TRACE(index);
            const Rational time(index, 25);
            const auto generated = bytesOf(generator.generateFrame(time, frame), frame);
            Platform::Text::TextCanvas::forgetKeptOutlines();
            const TitleTemplate title = generator.templateAt(time);
            // A turning title is drawn unturned and turned by resampling (TitleTurningTests).
            if (row.tracks.count("rotation"))
                EXPECT_EQ(
                    generated,
                    bytesOf(TitleRenderer::turned(*TitleRenderer().drawUnturned(title, frame), title, frame), frame));
            else EXPECT_EQ(generated, drawn(title));
        }
    }
}

// The outline and shadow kept for a recoloured title count in the cache's byte budget: with room for them they are
// kept, without it the older drawings go first and then the kept outline; the budget is never exceeded but by the
// newest drawing alone, and every picture is the drawn one.
TEST(TitlePictureCache, TheKeptOutlineCountsInTheByteBudget) {
    const TitleRenderer renderer;
    TitleTemplate title = fullTitle();
    const std::size_t drawing = renderer.draw(title, frame).bytes;
    TitleOutlineKeeper keeper;
    renderer.draw(title, frame, &keeper);
    renderer.draw(title, frame, &keeper);
    const std::size_t outline = keeper.bytes();
    ASSERT_GT(drawing, 0u);
    ASSERT_GT(outline, 0u);

    struct Row {
        const char* name;
        std::size_t budget;
        bool outlineKept;
    };
    const Row rows[] = {
        {"room for one drawing and the outline", drawing + outline + drawing / 2, true},
        {"one byte short of the outline", drawing + outline - 1, false},
        {"less than one drawing", 1, false},
    };
    const TitleColor colours[] = {{1, 1, 1, 1}, {1, 0.8, 0.2, 1}, {0.2, 0.9, 0.4, 1}, {0.5, 0.5, 1, 1}, {1, 0, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TitlePictureCache cache(TitlePictureCache::defaultCapacity, row.budget);
        for (const auto& colour : colours) {
            title.color = colour;
            EXPECT_EQ(bytesOf(cache.picture(renderer, title, frame), frame), drawn(title));
            EXPECT_LE(cache.bytes(), std::max(row.budget, drawing));
        }
        EXPECT_EQ(cache.bytes(), cache.size() * drawing + (row.outlineKept ? outline : 0));
    }
}

// A title whose text colour changes from drawing to drawing starts each drawing from its kept outline and shadow (a
// new alpha of the colour keeps them anew): every drawing is what drawing the title afresh gives, and a change to
// anything but the colour (any part of the key, the frame's size) strokes the outline again rather than drawing from a
// stale one.
TEST(TitleOutlineKeeper, RecolouredDrawingsAreTheDrawnOnes) {
    const TitleRenderer renderer;
    const auto viaKeeper = [&](TitleOutlineKeeper& keeper, const TitleTemplate& title, TitleSize size) {
        const TitleDrawing drawing = renderer.draw(title, size, &keeper);
        const auto at = TitleRenderer::anchorPixel(title, size);
        return bytesOf(TitleRenderer::placed(drawing, at.value_or(TitleAnchorPixel{}), 1, size), size);
    };
    const TitleColor colours[] = {{1, 1, 1, 1},       {1, 0.8, 0.2, 1},   {0.2, 0.9, 0.4, 1},
                                  {0.5, 0.5, 1, 0.6}, {1, 0.2, 0.2, 0.6}, {0.9, 0.9, 0.9, 0.6}};
    struct Look {
        const char* name;
        std::function<void(TitleTemplate&)> change;
    };
    const Look looks[] = {
        {"full title", [](TitleTemplate&) {}},
        {"turned", [](TitleTemplate& t) { t.rotation = 0.4; }},
        {"translucent outline, no background",
         [](TitleTemplate& t) {
             t.outlineColor = {0.3, 0, 0, 0.5};
             t.backgroundColor.reset();
         }},
        {"partly off the frame",
         [](TitleTemplate& t) {
             t.position = {0.05, 0.9};
         }},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        TitleTemplate title = fullTitle();
        look.change(title);
        TitleOutlineKeeper keeper;
        for (const auto& colour : colours) {
            title.color = colour;
            EXPECT_EQ(viaKeeper(keeper, title, frame), drawn(title));
        }
        EXPECT_GT(keeper.bytes(), 0u) << "the outline is kept once the title was drawn twice";

        // Each other change with a new colour, after the outline was kept under the unchanged title.
        for (const auto& part : keyParts()) {
            SCOPED_TRACE(part.part);
            TitleTemplate changed = title;
            TitleSize changedSize = frame;
            part.change(changed, changedSize);
            if (changed.color == title.color) changed.color = {0.1, 0.7, 0.7, 1};
            TitleOutlineKeeper fresh;
            viaKeeper(fresh, title, frame);
            viaKeeper(fresh, title, frame);
            ASSERT_GT(fresh.bytes(), 0u);
            EXPECT_EQ(viaKeeper(fresh, changed, changedSize), drawn(changed, changedSize));
        }
    }

    // A title moving by whole pixels while its colour changes draws from its kept outline as well.
    TitleTemplate moving = fullTitle();
    TitleOutlineKeeper keeper;
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        moving.color = colours[i];
        moving.position.x = 0.25 + static_cast<double>(4 * i) / frame.width;
        EXPECT_EQ(viaKeeper(keeper, moving, frame), drawn(moving));
    }
    EXPECT_GT(keeper.bytes(), 0u) << "the outline is kept for a title that moves by whole pixels";
}
