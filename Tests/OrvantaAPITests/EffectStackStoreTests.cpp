/*
 * Checks that the store keeps one effect stack per clip id, creates it on first request, and
 * announces the clip's id when the stack is created, edited or removed. Edits reach listeners by
 * two routes, through the stack itself and through the effects in it, and both must end when a
 * stack or an effect leaves. The tests hold shared pointers to stacks and effects past their
 * removal, and past the store's own life, to show that late edits no longer arrive. A stack's
 * snapshot must already be updated when its edit is announced.
 */
#include "OrvantaAPI/Stores/EffectStackStore.h"

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/KeyframeTrack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using CoreMediaPlus::ParameterValue;
using EffectsEngine::EffectInstance;
using OrvantaAPI::EffectStackStore;
using Platform::Core::Uuid;

// Each call gives a new random id and a radius of 10, so the tests can tell blurs apart and their
// later radius values are real changes.
std::shared_ptr<EffectInstance> makeBlur() {
    return std::make_shared<EffectInstance>(
        Uuid::random(), "builtin.gaussianBlur", "Gaussian Blur",
        CoreMediaPlus::ParameterValues::Map{{"radius", ParameterValue::ofFloat(10)}});
}

/// A store with a recorder of the clip ids it announces.
class EffectStackStoreTest : public ::testing::Test {
protected:
    EffectStackStore store;
    std::vector<Uuid> announced;
    // Declared after the store and the vector because it uses both. Members are destroyed in
    // reverse order, so the connection ends before either of them goes.
    Platform::Core::ScopedConnection recording = store.changed().connect([this](Uuid id) { announced.push_back(id); });
    const Uuid clip = Uuid::random();
};

// Separates the calls that merely look from the one that creates: hasEffects, clipIDs and
// existingStack must leave the store empty and silent.
TEST_F(EffectStackStoreTest, HasEffectsDoesNotCreateAndStackCreatesOnceThenReturnsTheSameObject) {
    EXPECT_FALSE(store.hasEffects(clip));
    EXPECT_TRUE(store.clipIDs().empty());
    EXPECT_EQ(store.existingStack(clip), nullptr);
    EXPECT_TRUE(announced.empty());

    const auto first = store.stack(clip);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->effects().empty());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(store.clipIDs(), std::set<Uuid>{clip});
    // Creation is itself announced, which is why later tests clear the recorder after their
    // set-up.
    EXPECT_EQ(announced, std::vector<Uuid>{clip});

    EXPECT_EQ(store.stack(clip), first);
    EXPECT_EQ(store.existingStack(clip), first);
    EXPECT_EQ(store.clipIDs().size(), 1u);
    EXPECT_EQ(announced.size(), 1u) << "a second lookup creates nothing";
    EXPECT_FALSE(store.hasEffects(clip)) << "an empty stack has no effects";
}

// hasEffects asks whether effects exist, not whether they render, so neither the effect's flag nor
// the stack's changes the answer.
TEST_F(EffectStackStoreTest, ADisabledOnlyEffectStillCounts) {
    auto effect = makeBlur();
    effect->setEnabled(false);
    store.stack(clip)->append(effect);
    EXPECT_TRUE(store.hasEffects(clip));

    store.stack(clip)->setEnabled(false);
    EXPECT_TRUE(store.hasEffects(clip)) << "the stack's switch does not hide its effects either";
}

TEST_F(EffectStackStoreTest, RemoveStackOfUnknownIdChangesNothing) {
    const auto kept = store.stack(clip);
    announced.clear();

    store.removeStack(Uuid::random());
    EXPECT_EQ(store.clipIDs(), std::set<Uuid>{clip});
    EXPECT_EQ(store.existingStack(clip), kept);
    EXPECT_TRUE(announced.empty());
}

// The caller still owns the removed stack, so the store has to stop listening to it instead of
// relying on its destruction.
TEST_F(EffectStackStoreTest, RemovedStackIsAnnouncedAndNoLongerForwarded) {
    const auto removed = store.stack(clip);
    auto effect = makeBlur();
    removed->append(effect);
    announced.clear();

    store.removeStack(clip);
    EXPECT_TRUE(store.clipIDs().empty());
    EXPECT_FALSE(store.hasEffects(clip));
    EXPECT_EQ(announced, std::vector<Uuid>{clip});

    announced.clear();
    // One edit through the stack and one through its effect: both routes to the store must be cut.
    removed->append(makeBlur());
    effect->setParameter("radius", ParameterValue::ofFloat(2));
    EXPECT_TRUE(announced.empty()) << "edits of a stack the store let go are not the store's";

    const auto fresh = store.stack(clip);
    EXPECT_NE(fresh, removed) << "asking again makes a new, empty stack";
    EXPECT_TRUE(fresh->effects().empty());
}

// Every kind of edit that changes what renders must reach the store's listeners, with the clip's id, after
// the stack's snapshot already shows it.
TEST_F(EffectStackStoreTest, EveryEditOfAStackOrItsEffectsIsAnnouncedWithTheClipId) {
    const auto stack = store.stack(clip);
    const auto other = store.stack(Uuid::random());
    auto first = makeBlur();
    auto second = makeBlur();
    stack->append(first);
    stack->append(second);

    // Records the stack's revision as a listener sees it during the announcement. If the
    // announcement came before the new snapshot, this number would lag behind the one read after
    // the edit.
    std::uint64_t revisionAtAnnouncement = 0;
    auto snapshotCheck = store.changed().connect([&](Uuid) { revisionAtAnnouncement = stack->snapshot()->revision; });

    // The edits run in order and build on each other. The append makes three effects, so remove(2)
    // takes that one away again, move(0, 2) then puts the first of two at the end, and the last
    // edit removes the keyframe added just before it.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"append", [&] { stack->append(makeBlur()); }},
        {"remove", [&] { stack->remove(2); }},
        {"move", [&] { stack->move(0, 2); }},
        {"switch", [&] { stack->setEnabled(false); }},
        {"enable effect", [&] { first->setEnabled(false); }},
        {"parameter", [&] { second->setParameter("radius", ParameterValue::ofFloat(3)); }},
        {"keyframe",
         [&] {
             first->addKeyframe("radius", {CoreMediaPlus::Rational(1, 1), ParameterValue::ofFloat(5),
                                           EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
         }},
        {"remove keyframe", [&] { first->removeKeyframe("radius", CoreMediaPlus::Rational(1, 1)); }},
    };
    for (const auto& [name, edit] : edits) {
        announced.clear();
        edit();
        // The whole vector is compared, so an edit announced twice fails just as one that is not
        // announced.
        EXPECT_EQ(announced, std::vector<Uuid>{clip}) << name;
        EXPECT_EQ(revisionAtAnnouncement, stack->snapshot()->revision) << name << ": snapshot published first";
    }
}

TEST_F(EffectStackStoreTest, EffectsTakenOutOfAStackAreNoLongerWatchedAndNewOnesAre) {
    const auto stack = store.stack(clip);
    auto leaving = makeBlur();
    stack->append(leaving);
    stack->remove(0);
    auto arriving = makeBlur();
    // The new effect arrives by replacing the whole list, a different path from append, and has to
    // be watched all the same.
    stack->setEffects({arriving});
    announced.clear();

    leaving->setParameter("radius", ParameterValue::ofFloat(1));
    EXPECT_TRUE(announced.empty());
    arriving->setParameter("radius", ParameterValue::ofFloat(1));
    EXPECT_EQ(announced, std::vector<Uuid>{clip});
}

TEST(EffectStackStoreLifetime, StacksOutliveTheStoreAndListenersMayRemoveDuringDelivery) {
    std::shared_ptr<EffectsEngine::EffectStack> survivor;
    auto effect = makeBlur();
    const Uuid clip = Uuid::random();
    {
        EffectStackStore store;
        survivor = store.stack(clip);
        survivor->append(effect);
        // A listener that drops the stack from inside the announcement of its own edit.
        auto dropper = store.changed().connect([&](Uuid id) { store.removeStack(id); });
        // The edit's announcement makes the listener remove the stack. The removal is announced
        // too, so the listener runs again for an id the store no longer holds, which changes
        // nothing and ends the recursion.
        effect->setParameter("radius", ParameterValue::ofFloat(4));
        EXPECT_TRUE(store.clipIDs().empty());
        survivor->append(makeBlur());
    }
    // The store is gone; editing what it held must not reach it.
    effect->setParameter("radius", ParameterValue::ofFloat(6));
    survivor->append(makeBlur());
    // Three effects: the first one, the one appended after the stack was dropped, and the one
    // appended after the store was gone.
    EXPECT_EQ(survivor->effects().size(), 3u);
}

}  // namespace
