// A split keeps what the clip showed: the right part gets the clip's effects with keyframes re-based to
// its start, a transition on the clip's right edge follows the right part, and one undo restores the clip.
#include <gtest/gtest.h>

#include <vector>

#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using EffectsEngine::EffectInstance;
using EffectsEngine::KeyframeTrack;
using EffectsEngine::TransitionInstance;
using EffectsEngine::TransitionType;
using Platform::Core::Uuid;

// The one string is passed twice to the constructor and also keys the keyframe track, while the
// parameter map starts empty. The effect's animated value therefore comes from its keyframes
// alone.
std::shared_ptr<EffectInstance> keyframedEffect(const std::string& parameter, KeyframeTrack track) {
    auto effect =
        std::make_shared<EffectInstance>(Uuid::random(), parameter, parameter, CoreMediaPlus::ParameterValues::Map{});
    effect->setKeyframeTracks({{parameter, std::move(track)}});
    return effect;
}

/// The effect values a stack renders at `offset` into its clip, effect by effect.
std::vector<std::vector<std::optional<ParameterValue>>> valuesAt(const EffectsEngine::EffectStack& stack,
                                                                 const Rational& offset) {
    // Each row holds values in the order of allKeys() but not the names, so two results compare
    // equal only when both stacks list their effects and parameters in the same order.
    std::vector<std::vector<std::optional<ParameterValue>>> values;
    for (const auto& effect : stack.effects()) {
        const auto current = effect->state()->currentValues(offset);
        std::vector<std::optional<ParameterValue>> row;
        for (const auto& name : current.allKeys()) row.push_back(current.get(name));
        values.push_back(std::move(row));
    }
    return values;
}

class SplitKeepsWork : public OrvantaAPITesting::FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        track = *timeline.requestTrackInsert(0, TrackType::video);
        // The three clips abut on one track: `before` covers 0 to 2 s, `clip` 2 to 6 s and `after`
        // 6 to 8 s. The last three arguments are the start on the timeline, the source in and the
        // source out.
        before = *timeline.requestAddClip(Uuid::random(), track, {0, 1}, {0, 1}, {2, 1});
        clip = *timeline.requestAddClip(Uuid::random(), track, {2, 1}, {0, 1}, {4, 1});
        after = *timeline.requestAddClip(Uuid::random(), track, {6, 1}, {0, 1}, {2, 1});

        KeyframeTrack fade;
        // Keyframe times count from the clip's start, so this ramp spans the whole 4 s clip. A cut
        // 2 s in falls between its keyframes, where the value is 0.5, and the right part has to
        // begin there instead of at 0.
        fade.addKeyframe({{0, 1}, ParameterValue::ofFloat(0.0), KeyframeTrack::Keyframe::Linear{}});
        fade.addKeyframe({{4, 1}, ParameterValue::ofFloat(1.0), KeyframeTrack::Keyframe::Linear{}});
        KeyframeTrack blur;
        // The Bézier segment runs from 1 s to 3 s, so a cut at 2 s lands inside the curve. Counted
        // from the right part's start, its ends lie at -1 s and 1 s, and the shape between them
        // must not change.
        blur.addKeyframe(
            {{1, 1}, ParameterValue::ofFloat(10.0), KeyframeTrack::Keyframe::Bezier{{0.1, 0.9}, {0.8, 0.2}}});
        blur.addKeyframe({{3, 1}, ParameterValue::ofFloat(0.0), KeyframeTrack::Keyframe::Hold{}});
        engine->effectStacks().stack(clip)->setEffects(
            {keyframedEffect("opacity", fade), keyframedEffect("radius", blur)});

        leftEdge = Uuid::random();
        rightEdge = Uuid::random();
        // `clip` is the second clip of the left transition and the first clip of the right one.
        // After a split the left part still touches `before`, so only the right transition needs a
        // new clip.
        engine->transitionStore().add(
            TransitionInstance(leftEdge, TransitionType::crossDissolve(), {1, 2}, before, clip));
        engine->transitionStore().add(TransitionInstance(rightEdge, TransitionType::dipToBlack(), {1, 2}, clip, after));
    }

    // Serves both tests: 5 s lies inside the part from 4 to 6 s after the split, and is the first
    // instant of the part from 5 to 6 s after the blade. On an uncut track it returns `clip`
    // itself, and with no clip there a default Uuid.
    Uuid rightPart() const {
        const auto part = OrvantaAPI::liveTimeline(*engine).clipAt({5, 1}, track);
        return part ? part->id() : Uuid();
    }

    Uuid track, before, clip, after, leftEdge, rightEdge;
};

TEST_F(SplitKeepsWork, BothPartsShowTheClipsEffectsAndTheRightEdgeTransitionFollows) {
    // The offsets take in the keyframe times 0, 1 and 3 s, the cut at 2 s, points between them,
    // and 3.9 s, just short of the clip's end at 4 s.
    const Rational offsets[] = {{0, 1}, {1, 1}, {3, 2}, {2, 1}, {5, 2}, {3, 1}, {7, 2}, {39, 10}};
    std::vector<std::vector<std::vector<std::optional<ParameterValue>>>> shown;
    // Recorded before the split, while one stack still covers the whole clip; these values are the
    // reference for both parts.
    for (const auto& offset : offsets) shown.push_back(valuesAt(*engine->effectStacks().stack(clip), offset));

    run(engine->editing().splitClip(clip, {4, 1}));  // 2 s into the clip
    const Uuid right = rightPart();
    // The left part keeps the id of the clip, so getting that id back here would mean that no cut
    // was made.
    ASSERT_NE(right, clip);
    const auto rightStack = engine->effectStacks().existingStack(right);
    ASSERT_TRUE(rightStack);
    ASSERT_EQ(rightStack->effects().size(), 2u);
    EXPECT_NE(rightStack->effects()[0]->id(), engine->effectStacks().stack(clip)->effects()[0]->id())
        << "the copies are effects of their own";
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        const Rational& offset = offsets[i];
        // The cut itself belongs to the right part. Offset 5/2 is read there at 1/2, while 3/2 is
        // read unchanged from the left part.
        const bool onRight = offset >= Rational(2, 1);
        const auto& stack = onRight ? *rightStack : *engine->effectStacks().stack(clip);
        EXPECT_EQ(valuesAt(stack, onRight ? offset - Rational(2, 1) : offset), shown[i]) << offset.description();
    }
    EXPECT_EQ(engine->transitionStore().transition(rightEdge)->clipAID(), right);
    EXPECT_EQ(engine->transitionStore().transition(rightEdge)->clipBID(), after);
    EXPECT_EQ(engine->transitionStore().transition(leftEdge)->clipBID(), clip);

    // One undo restores the single clip, its effects and the transition; redo brings the same parts back.
    const auto rightEffectIDs = std::vector{rightStack->effects()[0]->id(), rightStack->effects()[1]->id()};
    ASSERT_TRUE(run(engine->editing().undo()));
    EXPECT_FALSE(OrvantaAPI::liveTimeline(*engine).clip(right));
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).clip(clip)->duration(), Rational(4, 1));
    EXPECT_FALSE(engine->effectStacks().existingStack(right));
    EXPECT_EQ(engine->transitionStore().transition(rightEdge)->clipAID(), clip);

    ASSERT_TRUE(run(engine->editing().redo()));
    ASSERT_TRUE(engine->effectStacks().existingStack(right));
    const auto& redone = engine->effectStacks().existingStack(right)->effects();
    EXPECT_EQ((std::vector{redone[0]->id(), redone[1]->id()}), rightEffectIDs);
    EXPECT_EQ(engine->transitionStore().transition(rightEdge)->clipAID(), right);
}

// Blade all cuts through the same road: every cut clip's right part keeps its effects.
TEST_F(SplitKeepsWork, BladeAllKeepsEffectsToo) {
    // Only `clip` spans 5 s, since `before` ends at 2 s and `after` starts at 6 s. The blade
    // therefore makes a single cut, 3 s into the clip.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*engine).requestBladeAll({5, 1}));
    const auto rightStack = engine->effectStacks().existingStack(rightPart());
    ASSERT_TRUE(rightStack);
    // Compares the first instant of the right part with the end of the left part, 3 s in. Both
    // should give an opacity of 0.75 and a radius of 0.
    EXPECT_EQ(valuesAt(*rightStack, {0, 1}), valuesAt(*engine->effectStacks().stack(clip), {3, 1}));
}

}  // namespace
