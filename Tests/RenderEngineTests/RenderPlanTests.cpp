/*
 * Checks what a render plan holds for one instant and which edits move its hashes. Helpers
 * describe clips, tracks and a blur without any asset, and planAt turns them into a plan with a
 * fresh builder on each call. The first tests read the layers; the later ones compare hashes at
 * three levels: effect stack, layer frame and whole plan. A clip shares its stack with the test,
 * so an edit of the live effect shows in the next plan without rebuilding the clip.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "EffectsEngine/KeyframeTrack.h"
#include "RenderEngine/RenderPlan.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::BlendMode;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
using ClipBuildData = CompositionBuilder::ClipBuildData;
using TrackBuildData = CompositionBuilder::TrackBuildData;

// Each call draws a new clip ID. To plan the same clip twice with one setting changed, copy the
// ClipBuildData, as the hash test does, instead of calling this again.
ClipBuildData clip(Rational start, Rational sourceIn, Rational sourceOut,
                   std::shared_ptr<const EffectsEngine::EffectStack> effects = nullptr) {
    ClipBuildData data;
    data.clipID = Uuid::random();
    data.startTime = start;
    data.sourceIn = sourceIn;
    data.sourceOut = sourceOut;
    data.effectStack = std::move(effects);
    return data;
}

TrackBuildData track(std::vector<ClipBuildData> clips) { return {Uuid::random(), std::move(clips)}; }

std::shared_ptr<EffectsEngine::EffectInstance> blur(double radius) {
    return std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.gaussianBlur", "Blur",
        CoreMediaPlus::ParameterValues::Map{{"radius", ParameterValue::ofFloat(radius)}});
}

EffectsEngine::KeyframeTrack::Keyframe linearKey(Rational time, double value) {
    return {time, ParameterValue::ofFloat(value), EffectsEngine::KeyframeTrack::Keyframe::Linear{}};
}

// The output size is fixed, so two plans can differ only through their tracks or their time.
RenderPlan planAt(const std::vector<TrackBuildData>& tracks, Rational time) {
    return RenderPlanBuilder().buildPlan(tracks, time, {1920, 1080});
}

TEST(RenderPlanBuilder, ActiveClipsGiveLayersWithTheirSourceTimes) {
    struct Case {
        std::string name;
        Rational time;
        std::vector<Rational> sourceTimes;  // of the layers, bottom first
    };
    // Track 1: a clip at 2 s playing source 10–15 s. Track 2: a clip at 5 s playing source 0–4 s at double speed.
    ClipBuildData fast = clip(Rational(5, 1), Rational(0, 1), Rational(4, 1));
    fast.speed = 2.0;
    const std::vector<TrackBuildData> tracks{track({clip(Rational(2, 1), Rational(10, 1), Rational(15, 1))}),
                                             track({fast})};
    // The source time is the source in plus the time since the clip's start multiplied by the
    // speed. At 6 s the first clip gives 10 + (6 − 2) = 14 s and the fast one 0 + (6 − 5) × 2 = 2
    // s. The first clip plays 5 s of source from 2 s on, so 7 s is the first instant without it.
    const std::vector<Case> cases{
        {"BeforeEveryClip", Rational(1, 1), {}},
        {"InsideTheFirst", Rational(7, 2), {Rational(23, 2)}},
        {"BothOverlapAndTheFastClipRunsTwiceAsFast", Rational(6, 1), {Rational(14, 1), Rational(2, 1)}},
        {"TheFirstHasEndedAtItsExclusiveEnd", Rational(7, 1), {Rational(4, 1)}},
    };
    for (const Case& c : cases) {
        const RenderPlan plan = planAt(tracks, c.time);
        // A wrong count ends the test here, before the loop could index past the last layer.
        ASSERT_EQ(plan.layers.size(), c.sourceTimes.size()) << c.name;
        for (std::size_t i = 0; i < c.sourceTimes.size(); ++i)
            EXPECT_EQ(plan.layers[i].sourceTime, c.sourceTimes[i]) << c.name;
    }
}

// Both clips cover 1 s, so each would give a layer there if its own flag, or its track's, did not
// take it out.
TEST(RenderPlanBuilder, SwitchedOffClipsAndMutedTracksShowNothing) {
    ClipBuildData off = clip(Rational(), Rational(), Rational(5, 1));
    off.isEnabled = false;
    TrackBuildData muted = track({clip(Rational(), Rational(), Rational(5, 1))});
    muted.isMuted = true;
    EXPECT_TRUE(planAt({track({off}), muted}, Rational(1, 1)).layers.empty());
}

TEST(RenderPlanBuilder, LayersCarryTheClipsOpacityAndBlendMode) {
    ClipBuildData over = clip(Rational(), Rational(), Rational(5, 1));
    over.opacity = 0.5;
    over.blendMode = BlendMode::screen;
    const RenderPlan plan = planAt({track({over})}, Rational(1, 1));
    ASSERT_EQ(plan.layers.size(), 1u);
    EXPECT_EQ(plan.layers[0].opacity, 0.5);
    EXPECT_EQ(plan.layers[0].blendMode, BlendMode::screen);
}

// Everything that decides the pixels moves the plan's hash; the layer's own frame hash moves with what decides
// the clip's frame before it is placed (effects, source time) and ignores placement, opacity and blend mode.
TEST(RenderPlan, HashesChangeWithEverythingThatDecidesThePixels) {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    const auto effect = blur(25);
    stack->append(effect);
    ClipBuildData base = clip(Rational(), Rational(), Rational(10, 1), stack);
    // Returns the layer's hash first and the plan's second. Every call wraps the clip in a track
    // with a new random ID, so the equality check below also requires that the track ID stays out
    // of both hashes.
    const auto hashes = [&](const ClipBuildData& data, Rational time = Rational(1, 1)) {
        const RenderPlan plan = planAt({track({data})}, time);
        return std::pair{plan.layers.at(0).frameHash(), plan.frameHash()};
    };
    const auto [baseLayer, basePlan] = hashes(base);
    EXPECT_EQ(hashes(base), std::pair(baseLayer, basePlan)) << "the same state hashes alike";

    struct Case {
        std::string name;
        std::function<void(ClipBuildData&)> change;
        bool layerHashChanges;
    };
    // Speed and SourceIn change the layer hash because they pick another source frame at 1 s: the
    // base plays source 1 s, double speed gives 1 × 2 = 2 s, and a source in of 1 s gives 1 + 1 =
    // 2 s.
    const std::vector<Case> cases{
        {"Opacity", [](ClipBuildData& c) { c.opacity = 0.5; }, false},
        {"BlendMode", [](ClipBuildData& c) { c.blendMode = BlendMode::multiply; }, false},
        {"Speed", [](ClipBuildData& c) { c.speed = 2.0; }, true},
        {"SourceIn",
         [](ClipBuildData& c) {
             // Both ends move by 1 s, so the clip keeps its length of 10 s.
             c.sourceIn = Rational(1, 1);
             c.sourceOut = Rational(11, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        ClipBuildData changed = base;
        c.change(changed);
        const auto [layer, plan] = hashes(changed);
        EXPECT_NE(plan, basePlan) << c.name;
        EXPECT_EQ(layer != baseLayer, c.layerHashChanges) << c.name;
    }

    // Edits of the live stack: each changes the layer's frame hash; undoing it restores the hash.
    struct Edit {
        std::string name;
        std::function<void()> apply, undo;
    };
    const std::vector<Edit> edits{
        {"ParameterValue", [&] { effect->setParameter("radius", ParameterValue::ofFloat(26)); },
         [&] { effect->setParameter("radius", ParameterValue::ofFloat(25)); }},
        {"DisableEffect", [&] { effect->setEnabled(false); }, [&] { effect->setEnabled(true); }},
        {"DisableStack", [&] { stack->setEnabled(false); }, [&] { stack->setEnabled(true); }},
        {"Keyframe", [&] { effect->addKeyframe("radius", linearKey(Rational(), 5)); },
         [&] { effect->setKeyframeTracks({}); }},
    };
    // The edits run in turn on the same effect and stack, so each undo must bring back the exact
    // starting state or the next edit starts from a wrong one. These hashes follow the current
    // values alone, unlike the keys of composedFrameKey, which the playback tests expect to stay
    // different after a value is changed and set back.
    for (const Edit& edit : edits) {
        edit.apply();
        EXPECT_NE(hashes(base).first, baseLayer) << edit.name;
        edit.undo();
        EXPECT_EQ(hashes(base).first, baseLayer) << edit.name;
    }
}

// Linear keys of 0 at 0 s and 20 at 2 s and 4 s give a radius of 10 at 1 s, and 20 at both 2 s and
// 3 s. The source time still differs between 2 s and 3 s, so the equal hashes there show that
// effectStackHash leaves it out.
TEST(RenderPlan, KeyframedValuesHashByTheirValueAtTheFrame) {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    const auto effect = blur(0);
    effect->addKeyframe("radius", linearKey(Rational(0, 1), 0));
    effect->addKeyframe("radius", linearKey(Rational(2, 1), 20));
    effect->addKeyframe("radius", linearKey(Rational(4, 1), 20));
    stack->append(effect);
    const std::vector<TrackBuildData> tracks{track({clip(Rational(), Rational(), Rational(10, 1), stack)})};
    const auto effectsHashAt = [&](Rational time) { return planAt(tracks, time).layers.at(0).effectStackHash; };
    EXPECT_NE(effectsHashAt(Rational(1, 1)), effectsHashAt(Rational(2, 1))) << "the radius moves between 1 s and 2 s";
    EXPECT_EQ(effectsHashAt(Rational(2, 1)), effectsHashAt(Rational(3, 1))) << "the radius holds from 2 s to 4 s";
}

// The two stacks are separate objects on clips with different IDs and share one effect instance,
// so their equal hashes cannot depend on the identity of stack or clip. Zero marks a layer without
// a stack, which is why a stack with an active effect must not hash to it.
TEST(RenderPlan, StacksWithTheSameActiveEffectsHashAlikeAndNoStackHashesZero) {
    const auto shared = blur(25);
    auto first = std::make_shared<EffectsEngine::EffectStack>();
    auto second = std::make_shared<EffectsEngine::EffectStack>();
    first->append(shared);
    second->append(shared);
    const RenderPlan plan = planAt({track({clip(Rational(), Rational(), Rational(5, 1), first)}),
                                    track({clip(Rational(), Rational(), Rational(5, 1), second)}),
                                    track({clip(Rational(), Rational(), Rational(5, 1))})},
                                   Rational(1, 1));
    ASSERT_EQ(plan.layers.size(), 3u);
    EXPECT_EQ(plan.layers[0].effectStackHash, plan.layers[1].effectStackHash);
    EXPECT_NE(plan.layers[0].effectStackHash, 0);
    EXPECT_EQ(plan.layers[2].effectStackHash, 0);
}

}  // namespace
}  // namespace RenderEngine
