// What the background-removal processor puts out: background modes, edge shaping, and the classical
// provider end to end.

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "EffectsEngine/RemoveBackgroundMatte.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"
#include "RemoveBackgroundTestSupport.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

namespace {

using namespace RemoveBackgroundTesting;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using EffectsEngine::RemoveBackgroundProcessor;
namespace Names = EffectsEngine::RemoveBackgroundParameters;

// A processor whose subject is the left half of the frame.
struct LeftHalfSubject {
    // The processor is built from this pointer, so the provider has to be declared first. The
    // tests keep it to change the mask afterwards.
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    RemoveBackgroundProcessor processor{provider};
    Imaging::Image frame = stripedFrame(frameWidth, frameHeight);

    LeftHalfSubject() {
        // Coverage jumps from 255 to 0 at the middle column with nothing between, so each side has
        // one known answer.
        provider->person =
            maskOf(frameWidth, frameHeight, [](int x, int) { return std::uint8_t(x < frameWidth / 2 ? 255 : 0); });
    }
    Rendered output(ParameterValues parameters) {
        // Softness is forced to zero whatever the case asks for, so the edge doesn't spread into
        // the columns being compared. The parameters are taken by value, so the caller's set keeps
        // its own.
        parameters.set(std::string(Names::edgeSoftness), ParameterValue::ofFloat(0));
        return render(processor.process(frame, parameters, 0), frameWidth, frameHeight);
    }
};

// The largest difference over the columns [x0, x1).
float columnsDifference(const Rendered& a, const Rendered& b, int x0, int x1) {
    // The result is the single worst channel of any pixel in the range, alpha included, so one
    // stray pixel is enough to fail a comparison.
    float largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k) largest = std::max(largest, std::abs(a.at(x, y)[k] - b.at(x, y)[k]));
    return largest;
}

void expectColumnsAre(const Rendered& image, int x0, int x1, std::array<float, 4> colour, float tolerance) {
    // The assertion is fatal, so the first wrong pixel is reported with its position and the rest
    // are skipped.
    for (int y = 0; y < image.height; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(image.at(x, y)[k], colour[std::size_t(k)], tolerance) << x << "," << y;
}

// The two columns on each side of the subject's edge are left unchecked, since a pixel there may
// mix subject and background.
constexpr int subjectEnd = frameWidth / 2 - 2;       // columns surely subject
constexpr int backgroundStart = frameWidth / 2 + 2;  // columns surely background

TEST(RemoveBackgroundOutput, BackgroundModesReplaceOnlyTheBackground) {
    TestSupport::TempDir folder;
    const auto picture = folder / "backdrop.png";
    // One flat colour, so neither scaling 16×8 up to the frame nor blurring can change it. 0x33,
    // 0x66 and 0x99 are 51, 102 and 153 of 255: 0.2, 0.4 and 0.6, the same values as the solid
    // colour case.
    TestSupport::makeWithFfmpeg(picture, {"-f", "lavfi", "-i", "color=c=0x336699:s=16x8", "-frames:v", "1"});

    struct Case {
        std::string name;
        ParameterValues parameters;
        std::array<float, 4> background;
    };
    // A colour stored as a float can't be used, and the expected values are what the processor
    // falls back to. Transparent means all four channels are zero, not only alpha. The last case
    // leaves the blur at its default, so the blurred picture must keep its colour right up to the
    // frame's border.
    const std::vector<Case> cases{
        {"solid colour",
         parametersWith({{Names::backgroundMode, ParameterValue::ofInt(1)},
                         {Names::backgroundColor, ParameterValue::ofColor(0.2, 0.4, 0.6, 1)}}),
         {0.2f, 0.4f, 0.6f, 1}},
        {"colour stored as another kind",
         parametersWith({{Names::backgroundMode, ParameterValue::ofInt(1)},
                         {Names::backgroundColor, ParameterValue::ofFloat(0.5)}}),
         {0.08f, 0.09f, 0.12f, 1}},
        {"transparent", parametersWith({{Names::backgroundMode, ParameterValue::ofInt(2)}}), {0, 0, 0, 0}},
        {"picture filling the frame",
         parametersWith({{Names::backgroundMode, ParameterValue::ofInt(3)},
                         {Names::backgroundImagePath, ParameterValue::ofString(picture.string())},
                         {Names::backgroundBlur, ParameterValue::ofFloat(0)}}),
         {0.2f, 0.4f, 0.6f, 1}},
        {"blurred picture",
         parametersWith({{Names::backgroundMode, ParameterValue::ofInt(3)},
                         {Names::backgroundImagePath, ParameterValue::ofString(picture.string())}}),
         {0.2f, 0.4f, 0.6f, 1}},
    };
    // One processor serves all cases in turn, so a background carried over from the case before
    // would show.
    LeftHalfSubject scene;
    const Rendered input = render(scene.frame, frameWidth, frameHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered output = scene.output(c.parameters);
        // The subject has to come through practically untouched, while the background may be off
        // by 2.5 steps of 255.
        EXPECT_LT(columnsDifference(output, input, 0, subjectEnd), 1e-6f);
        expectColumnsAre(output, backgroundStart, frameWidth, c.background, 2.5f / 255);
    }
}

TEST(RemoveBackgroundOutput, UnusableModesAndPicturesFallBackToTheBlurredFrame) {
    TestSupport::TempDir folder;
    // Has a picture's extension but plain text inside, so a check of the name alone would let it
    // through.
    TestSupport::writeFile(folder / "garbage.png", "not a picture");
    std::filesystem::create_directory(folder / "folder.png");
    const auto picture = [](const std::string& path) {
        return parametersWith({{Names::backgroundMode, ParameterValue::ofInt(3)},
                               {Names::backgroundImagePath, ParameterValue::ofString(path)}});
    };
    // Reading /dev/zero never reaches an end, so a loader that reads a path to its end would hang
    // on it. The last case stores 2 as a float: it must not be taken for mode 2, which would make
    // the background transparent.
    const std::vector<std::pair<std::string, ParameterValues>> cases{
        {"empty path", picture("")},
        {"missing file", picture((folder / "missing.png").string())},
        {"folder", picture((folder / "folder.png").string())},
        {"not a picture", picture((folder / "garbage.png").string())},
        {"device", picture("/dev/zero")},
        {"unknown mode", parametersWith({{Names::backgroundMode, ParameterValue::ofInt(7)}})},
        {"mode stored as a float", parametersWith({{Names::backgroundMode, ParameterValue::ofFloat(2)}})},
    };
    LeftHalfSubject scene;
    const Rendered blurredBackground = scene.output(parametersWith({}));
    // Makes sure the reference really is blurred. If it equalled the input, the comparisons below
    // would also accept a background left as it was.
    ASSERT_GT(
        columnsDifference(blurredBackground, render(scene.frame, frameWidth, frameHeight), backgroundStart, frameWidth),
        0.05f);
    for (const auto& [name, parameters] : cases) {
        SCOPED_TRACE(name);
        // Compared over the whole frame, edge columns included, because a fallback should be the
        // same render and not merely a similar one.
        EXPECT_LT(largestDifference(scene.output(parameters), blurredBackground), 1e-6f);
    }

    // Without blur the default background is the frame itself.
    const Rendered unblurred = scene.output(parametersWith({{Names::backgroundBlur, ParameterValue::ofFloat(0)}}));
    EXPECT_LT(largestDifference(unblurred, render(scene.frame, frameWidth, frameHeight)), 1e-6f);
}

TEST(RemoveBackgroundOutput, EdgeShiftMovesTheThresholdAndShowMatteShowsIt) {
    struct Case {
        double shift;
        std::uint8_t coverage;
        double grey;
    };
    // The expected grey is 4 × (coverage − threshold) + 0.5, held to 0 to 1, with the threshold at
    // 0.5 + 0.4 × shift. For shift 1 and coverage 204 that is 4 × (0.8 − 0.9) + 0.5 = 0.1; for
    // shift 0.5 and coverage 140 it is about −0.1, which becomes 0.
    const Case cases[] = {
        {0, 128, 4 * (128 / 255.0 - 0.5) + 0.5},
        {1, 255, 0.9},  // threshold 0.9: full coverage is only 0.1 above it
        {1, 204, 0.1},
        {0.5, 255, 1},  // more than 0.125 above the threshold 0.7: fully subject
        {0.5, 140, 0},  // more than 0.125 below: fully background
        {-1, 51, 0.9},  // threshold 0.1
        {-1, 0, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " " << int(c.coverage));
        LeftHalfSubject scene;
        // The same coverage everywhere, so the matte has no edge and any pixel can stand for the
        // whole.
        scene.provider->person = Vision::Mask(frameWidth, frameHeight, c.coverage);
        const auto parameters = parametersWith({{Names::edgeShift, ParameterValue::ofFloat(c.shift)},
                                                {Names::edgeSoftness, ParameterValue::ofFloat(0)},
                                                {Names::showMatte, ParameterValue::ofBool(true)}});
        // Rendered in the unmanaged space so that the grey is read as the matte's number, without
        // a colour conversion that would bend it.
        const auto shown = render(scene.processor.process(scene.frame, parameters, 0), frameWidth, frameHeight,
                                  Imaging::ColorSpace::unmanaged);
        const float* pixel = shown.at(frameWidth / 2, frameHeight / 2);
        EXPECT_NEAR(pixel[0], c.grey, 1e-4);
        // The three colour channels must be exactly equal and the picture opaque; only the grey
        // level itself has a tolerance.
        EXPECT_EQ(pixel[1], pixel[0]);
        EXPECT_EQ(pixel[2], pixel[0]);
        EXPECT_EQ(pixel[3], 1.0f);
    }
}

// A subject textured with random warm 4×4 blocks inside an ellipse, over fine blue stripes.
struct TexturedScene {
    static constexpr int width = 320, height = 240;
    // The ellipse spans x from 90 to 230 and y from 45 to 215, so background surrounds it on all
    // sides.
    static constexpr double cx = 160, cy = 130, rx = 70, ry = 85;
    Imaging::Image frame;

    TexturedScene() {
        // The fixed seed gives the same texture on every run.
        std::mt19937 random(11);
        std::vector<std::array<std::uint8_t, 3>> blocks(std::size_t(width / 4 * (height / 4)));
        // Red is 150 to 249, green 40 to 159 and blue 0 to 59, well below the stripes' blue of 160
        // and 185, so subject and background differ clearly in colour.
        for (auto& block : blocks)
            block = {std::uint8_t(150 + random() % 100), std::uint8_t(40 + random() % 120),
                     std::uint8_t(random() % 60)};
        frame = frameOf(width, height, [&](int x, int y) {
            // Blocks are stored row by row, 80 to a row: pixel (5, 9) takes block 2 × 80 + 1 =
            // 161.
            if (radius(x, y) <= 1) return blocks[std::size_t(y / 4 * (width / 4) + x / 4)];
            // Stripes two pixels wide, repeating every four, are fine enough for the background
            // blur to wipe out.
            return x % 4 < 2 ? std::array<std::uint8_t, 3>{40, 90, 160} : std::array<std::uint8_t, 3>{60, 115, 185};
        });
    }
    /// Distance from the centre in units of the ellipse: 1 on its outline.
    static double radius(int x, int y) {
        // Measured from the pixel's centre, hence the half.
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return std::sqrt(dx * dx + dy * dy);
    }
};

// Compares two renders over the pixels that `where` picks: the largest difference.
template <class Where>
float differenceWhere(const Rendered& a, const Rendered& b, Where where) {
    // Stays 0 if the predicate picks no pixel, so the regions passed in must not be empty.
    float largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (where(x, y))
                for (int k = 0; k < 4; ++k) largest = std::max(largest, std::abs(a.at(x, y)[k] - b.at(x, y)[k]));
    return largest;
}

TEST(RemoveBackgroundOutput, DefaultParametersBlurOnlyTheBackground) {
    TexturedScene scene;
    RemoveBackgroundProcessor processor;  // the classical provider
    const auto output = render(processor.process(scene.frame, parametersWith({}), 0), scene.width, scene.height);
    const auto input = render(scene.frame, scene.width, scene.height);
    // The expected background is the plain frame blurred by 25 with the matte's own function,
    // which ties the test to that default strength.
    const auto blurred = render(EffectsEngine::RemoveBackgroundMatte::blurred(scene.frame, 25, scene.frame.extent()),
                                scene.width, scene.height);

    // The ring from 0.75 to 1.45 is left out because the matte's edge runs through it. Along the
    // horizontal axis it reaches from 17.5 pixels inside the outline to 31.5 outside.
    const auto insideSubject = [](int x, int y) { return TexturedScene::radius(x, y) < 0.75; };
    const auto farOutside = [](int x, int y) { return TexturedScene::radius(x, y) > 1.45; };
    EXPECT_LT(differenceWhere(output, input, insideSubject), 1.0f / 255);
    EXPECT_LT(differenceWhere(output, blurred, farOutside), 1.0f / 255);
    EXPECT_GT(differenceWhere(output, input, farOutside), 0.05f);  // the stripes are gone
}

TEST(RemoveBackgroundOutput, CatalogueEffectRunsTheProcessorAtTheFrameTime) {
    TexturedScene scene;
    const auto defaults = parametersWith({});
    const auto effect = EffectsEngine::BuiltInEffects::createEffect("builtin.removeBackground");
    ASSERT_NE(effect, nullptr);
    // The effect gets the time as a fraction and the direct call below gets the same instant in
    // seconds.
    const auto viaEffect =
        render(effect->apply(scene.frame, defaults, CoreMediaPlus::Rational(1, 30)), scene.width, scene.height);
    RemoveBackgroundProcessor processor;
    const auto direct = render(processor.process(scene.frame, defaults, 1.0 / 30), scene.width, scene.height);
    // No tolerance: both ways must run the same computation on the same input, even though each
    // has a processor of its own.
    EXPECT_EQ(largestDifference(viaEffect, direct), 0.0f);
    // Rules out that the two agree only because neither changed the frame.
    EXPECT_GT(largestDifference(viaEffect, render(scene.frame, scene.width, scene.height)), 0.05f);
}

}  // namespace
