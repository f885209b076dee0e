// The frame-to-frame behaviour of the background-removal processor, driven by a scripted provider.

#include "EffectsEngine/RemoveBackgroundMatte.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"
#include "RemoveBackgroundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace RemoveBackgroundTesting;
using CoreMediaPlus::ParameterValue;
using EffectsEngine::NormalizedBox;
using EffectsEngine::RemoveBackgroundProcessor;
namespace Names = EffectsEngine::RemoveBackgroundParameters;

constexpr double frameStep = 1.0 / 30.0;

struct Harness {
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    RemoveBackgroundProcessor processor{provider};
    Imaging::Image frame = stripedFrame(frameWidth, frameHeight);

    Imaging::Image process(double time, const CoreMediaPlus::ParameterValues& parameters = parametersWith({})) {
        return processor.process(frame, parameters, time);
    }
};

bool near(const std::optional<NormalizedBox>& box, const NormalizedBox& expected) {
    const auto close = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    return box && close(box->x, expected.x) && close(box->y, expected.y) && close(box->width, expected.width) &&
           close(box->height, expected.height);
}

// The left half of the frame is the subject.
Vision::ForegroundInstances leftHalf() {
    return instancesWith(frameWidth, frameHeight, {{1, 0, 0, frameWidth / 2, frameHeight}});
}

TEST(RemoveBackgroundState, OneDetectionPerFrameTimeWhileShapingFollowsEveryCall) {
    Harness h;
    h.provider->instances = leftHalf();
    const auto first = render(h.process(1.0), frameWidth, frameHeight);
    h.process(1.0 + 1e-7);
    h.process(1.0, parametersWith({{Names::showMatte, ParameterValue::ofBool(true)}}));
    EXPECT_EQ(h.provider->instanceQuestions, 1);

    // Edge parameters work on the stored matte: a different picture without a new detection.
    const auto shifted = render(h.process(1.0, parametersWith({{Names::edgeShift, ParameterValue::ofFloat(0.9)},
                                                               {Names::edgeSoftness, ParameterValue::ofFloat(8)}})),
                                frameWidth, frameHeight);
    EXPECT_EQ(h.provider->instanceQuestions, 1);
    EXPECT_GT(largestDifference(first, shifted), 0.05f);

    // A different smoothing, tracking flag or time asks again.
    h.process(1.0, parametersWith({{Names::trackingSmoothing, ParameterValue::ofFloat(0.3)}}));
    EXPECT_EQ(h.provider->instanceQuestions, 2);
    h.process(1.0, parametersWith({{Names::trackSubject, ParameterValue::ofBool(false)}}));
    EXPECT_EQ(h.provider->instanceQuestions, 3);
    h.process(1.0 + frameStep);
    EXPECT_EQ(h.provider->instanceQuestions, 4);
}

TEST(RemoveBackgroundState, PreviousMatteStandsInForFiveFramesWithoutAMatte) {
    Harness h;
    const auto still = parametersWith({{Names::trackingSmoothing, ParameterValue::ofFloat(0)}});
    h.provider->instances = leftHalf();
    const auto found = render(h.process(0, still), frameWidth, frameHeight);
    ASSERT_GT(largestDifference(found, render(h.frame, frameWidth, frameHeight)), 0.05f);

    h.provider->instances.reset();
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(largestDifference(render(h.process(k * frameStep, still), frameWidth, frameHeight), found), 0.0f);
        EXPECT_EQ(h.processor.snapshot().tracking.lostFrames, k);
    }
    EXPECT_EQ(h.provider->personQuestions, 5);  // the fallback is asked every time

    // The sixth frame passes through and the previous matte is gone for good.
    EXPECT_TRUE(h.process(6 * frameStep, still).isSameRecipe(h.frame));
    EXPECT_FALSE(h.processor.snapshot().hasPreviousMatte);
    EXPECT_TRUE(h.process(7 * frameStep, still).isSameRecipe(h.frame));

    // An empty person mask is still a matte: everything becomes background.
    h.provider->person = Vision::Mask(8, 8, 0);
    const auto empty = render(h.process(8 * frameStep, still), frameWidth, frameHeight);
    const auto background =
        render(EffectsEngine::RemoveBackgroundMatte::blurred(h.frame, 25, h.frame.extent()), frameWidth, frameHeight);
    EXPECT_GT(largestDifference(empty, render(h.frame, frameWidth, frameHeight)), 0.05f);
    EXPECT_LT(largestDifference(empty, background), 1e-6f);
}

TEST(RemoveBackgroundState, MoreThanEightMismatchesForgetTheTrackedSubject) {
    // Two small boxes in opposite corners, shown one at a time, alternately: the tracked box, pulled
    // back and forth, never gets close enough to the next one to match it.
    const auto topLeft = instancesWith(100, 100, {{1, 5, 5, 15, 15}});
    const auto bottomRight = instancesWith(100, 100, {{2, 85, 85, 95, 95}});
    const NormalizedBox topLeftBox{0.05, 0.05, 0.1, 0.1};
    const NormalizedBox bottomRightBox{0.85, 0.85, 0.1, 0.1};

    Harness h;
    h.provider->instances = topLeft;
    h.process(0);
    EXPECT_TRUE(near(h.processor.snapshot().tracking.trackedBox, topLeftBox));

    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        h.provider->instances = k % 2 ? bottomRight : topLeft;
        h.process(k * frameStep);
        const auto state = h.processor.snapshot().tracking;
        EXPECT_EQ(state.lostFrames, k);
        ASSERT_TRUE(state.trackedBox.has_value());
        EXPECT_FALSE(near(state.trackedBox, k % 2 ? bottomRightBox : topLeftBox));
    }
    // The ninth mismatch starts over from the instance in view.
    h.provider->instances = bottomRight;
    h.process(9 * frameStep);
    const auto state = h.processor.snapshot().tracking;
    EXPECT_EQ(state.lostFrames, 0);
    EXPECT_TRUE(near(state.trackedBox, bottomRightBox));
}

TEST(RemoveBackgroundState, TimeJumpsForgetTrackingBeforeDetecting) {
    struct Case {
        double step;
        bool standsIn;
    };
    for (const auto& [step, standsIn] : {Case{0.2, true}, Case{0.5, true}, Case{0.6, false}, Case{-0.01, false}}) {
        SCOPED_TRACE(step);
        Harness h;
        h.provider->instances = leftHalf();
        const auto found = render(h.process(1.0), frameWidth, frameHeight);
        h.provider->instances.reset();

        const auto output = h.process(1.0 + step);
        const auto state = h.processor.snapshot();
        EXPECT_EQ(state.tracking.lostFrames, 1);
        EXPECT_EQ(state.lastTime, 1.0 + step);
        if (standsIn) {
            EXPECT_EQ(largestDifference(render(output, frameWidth, frameHeight), found), 0.0f);
            EXPECT_TRUE(state.tracking.trackedBox.has_value());
        } else {
            EXPECT_TRUE(output.isSameRecipe(h.frame));
            EXPECT_FALSE(state.tracking.trackedBox.has_value());
        }
    }
}

TEST(RemoveBackgroundState, SmoothingMixesWithThePreviousMatteWithinItsBounds) {
    // A full matte, then an empty one: the second frame's matte is the smoothing s itself. The edge shift
    // moves the threshold t next to s so that the shown grey 4 × (s − t) + 0.5 is not clamped.
    struct Case {
        std::optional<double> smoothing;
        double edgeShift;
        double grey;
    };
    const Case cases[] = {
        {2.0, 1, 0.7},                                            // limited to 0.95 (t = 0.9)
        {0.95, 1, 0.7},   {0.5, 0, 0.5}, {std::nullopt, 0, 0.5},  // the default 0.5
        {0.02, -1, 0.18},                                         // t = 0.1
        {0.01, -1, 0.1},                                          // too small to mix: the new matte alone
        {-1.0, -1, 0.1},                                          // limited to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smoothing.value_or(-99));
        auto parameters = parametersWith({{Names::showMatte, ParameterValue::ofBool(true)},
                                          {Names::edgeSoftness, ParameterValue::ofFloat(0)},
                                          {Names::edgeShift, ParameterValue::ofFloat(c.edgeShift)}});
        parameters.set(
            std::string(Names::trackingSmoothing),
            c.smoothing ? std::optional<ParameterValue>(ParameterValue::ofFloat(*c.smoothing)) : std::nullopt);

        Harness h;
        h.provider->person = Vision::Mask(4, 4, 255);
        h.process(0, parameters);
        h.provider->person = Vision::Mask(4, 4, 0);
        const auto shown =
            render(h.process(frameStep, parameters), frameWidth, frameHeight, Imaging::ColorSpace::unmanaged);
        const float* pixel = shown.at(frameWidth / 2, frameHeight / 2);
        EXPECT_NEAR(pixel[0], c.grey, 2.5 / 255);
        EXPECT_FLOAT_EQ(pixel[0], pixel[1]);
        EXPECT_FLOAT_EQ(pixel[0], pixel[2]);
        EXPECT_FLOAT_EQ(pixel[3], 1.0f);
    }
}

TEST(RemoveBackgroundState, TrackingKeepsTheFirstChosenOfTwoSubjects) {
    Harness h;
    // First frame: the larger and more central box wins.
    h.provider->instances = instancesWith(100, 100, {{1, 30, 30, 60, 70}, {2, 75, 10, 95, 30}});
    h.process(0);
    ASSERT_EQ(h.provider->chosenSets.back(), (std::vector<std::uint8_t>{1}));

    // Then the other one grows larger and moves to the centre; the tracked one drifts but still overlaps.
    h.provider->instances = instancesWith(100, 100, {{1, 10, 30, 40, 70}, {2, 42, 5, 98, 95}});
    for (int k = 1; k <= 4; ++k) h.process(k * frameStep);
    EXPECT_EQ(h.provider->chosenSets.back(), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(h.processor.snapshot().tracking.lostFrames, 0);

    // Without tracking every instance is kept and the tracked box is forgotten.
    h.process(5 * frameStep, parametersWith({{Names::trackSubject, ParameterValue::ofBool(false)}}));
    EXPECT_EQ(h.provider->chosenSets.back(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(h.processor.snapshot().tracking.trackedBox.has_value());
}

TEST(RemoveBackgroundState, PersonFallbackWhileTrackingForgetsOnlyTheBox) {
    Harness h;
    h.provider->instances = leftHalf();
    h.process(0);
    ASSERT_TRUE(h.processor.snapshot().tracking.trackedBox.has_value());

    h.provider->instances.reset();
    h.provider->person = Vision::Mask(4, 4, 255);
    const auto output = h.process(frameStep);
    EXPECT_FALSE(output.isSameRecipe(h.frame));
    const auto state = h.processor.snapshot();
    EXPECT_FALSE(state.tracking.trackedBox.has_value());
    EXPECT_TRUE(state.hasPreviousMatte);
}

TEST(RemoveBackgroundState, ProviderFailuresCountAsNoMatte) {
    Harness h;
    h.provider->fails = true;
    EXPECT_TRUE(h.process(0).isSameRecipe(h.frame));
    EXPECT_EQ(h.processor.snapshot().tracking.lostFrames, 1);
}

TEST(RemoveBackgroundState, ResetForgetsMattesAndTrackingButNotTheTime) {
    Harness h;
    h.provider->instances = leftHalf();
    h.process(2.0);
    h.processor.reset();
    const auto state = h.processor.snapshot();
    EXPECT_FALSE(state.tracking.trackedBox.has_value());
    EXPECT_FALSE(state.hasPreviousMatte);
    EXPECT_FALSE(state.hasReusableMatte);
    EXPECT_EQ(state.lastTime, 2.0);
    h.process(2.0);
    EXPECT_EQ(h.provider->instanceQuestions, 2);
}

TEST(RemoveBackgroundState, DegenerateFramesPassThroughWithoutDetection) {
    auto provider = std::make_shared<ScriptedProvider>();
    provider->instances = leftHalf();
    RemoveBackgroundProcessor processor(provider);
    const auto thin = stripedFrame(1, 1000);
    const auto infinite = Imaging::Image::constantColor({0.5, 0.5, 0.5, 1});
    EXPECT_TRUE(processor.process(thin, parametersWith({}), 0).isSameRecipe(thin));
    EXPECT_TRUE(processor.process(infinite, parametersWith({}), 0).isSameRecipe(infinite));
    EXPECT_EQ(provider->instanceQuestions, 0);
}

}  // namespace
