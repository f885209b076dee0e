/*
 * Checks the editable effect stack, its instances and the immutable snapshots published from them.
 * Edits to the stack or to an instance inside it lead to a new snapshot with a higher revision,
 * and subscribers are told through the changed signals, while snapshots taken earlier keep their
 * contents. Many checks therefore read the same fact twice, once from the live objects and once
 * from a fresh snapshot, because the two must agree. The last tests cover an instance by itself:
 * when it announces, and how keyframe tracks are laid over its static values.
 */
#include "EffectsEngine/EffectStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// The name also forms the plugin id, and every instance starts with amount 1, the value that later
// edits are compared against.
std::shared_ptr<EffectInstance> instance(const std::string& name) {
    return std::make_shared<EffectInstance>(
        Uuid::random(), "builtin." + name, name,
        CoreMediaPlus::ParameterValues::Map{{"amount", ParameterValue::ofFloat(1)}});
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<EffectInstance>>& effects) {
    std::vector<std::string> names;
    for (const auto& effect : effects) names.push_back(effect->name());
    return names;
}

// The snapshot overload reads plain states instead of live instances, so comparing both overloads
// with one expected list shows that the published copy has the same order as the stack.
std::vector<std::string> namesOf(const EffectStack::Snapshot& snapshot) {
    std::vector<std::string> names;
    for (const auto& effect : snapshot.effects) names.push_back(effect->name);
    return names;
}

// Gives each test, and each table row, a new stack with three enabled effects, so one row's edit
// cannot affect the next.
struct StackOfABC {
    EffectStack stack;
    StackOfABC() {
        for (const char* name : {"A", "B", "C"}) stack.append(instance(name));
    }
};

TEST(EffectStack, NewStackIsEnabledAndEmpty) {
    EffectStack stack;
    EXPECT_TRUE(stack.isEnabled());
    EXPECT_TRUE(stack.effects().empty());
    EXPECT_TRUE(stack.snapshot()->effects.empty());
    EXPECT_TRUE(stack.snapshot()->isEnabled);
}

TEST(EffectStack, MoveTable) {
    struct Case {
        std::int64_t from, to;
        bool moved;
        std::vector<std::string> order;
    };
    // As the target names a gap before the move, gaps 1 and 2 both leave B where it is. Such a
    // move still counts as done and returns true. The source must be an existing index, 0 to 2,
    // while the target may also be 3, the end of the list.
    const std::vector<Case> cases{
        {0, 2, true, {"B", "A", "C"}},  {0, 3, true, {"B", "C", "A"}},   {2, 0, true, {"C", "A", "B"}},
        {1, 1, true, {"A", "B", "C"}},  {1, 2, true, {"A", "B", "C"}},   {2, 1, true, {"A", "C", "B"}},
        {5, 0, false, {"A", "B", "C"}}, {3, 0, false, {"A", "B", "C"}},  {-1, 0, false, {"A", "B", "C"}},
        {0, 4, false, {"A", "B", "C"}}, {1, -1, false, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move(from: " << c.from << ", to: " << c.to << ")");
        StackOfABC abc;
        // Building the stack may already have advanced the revision, so the test measures the
        // difference and not an absolute number.
        const auto revisionBefore = abc.stack.snapshot()->revision;
        int announcements = 0;
        auto connection = abc.stack.changed().connect([&](EffectStack::Property) { ++announcements; });

        EXPECT_EQ(abc.stack.move(c.from, c.to), c.moved);
        EXPECT_EQ(namesOf(abc.stack.effects()), c.order);
        EXPECT_EQ(namesOf(*abc.stack.snapshot()), c.order);
        // A successful move announces exactly once and advances the revision by exactly one, even
        // when the order stays the same, as for 1 to 1. A refused move does neither.
        EXPECT_EQ(announcements, c.moved ? 1 : 0);
        EXPECT_EQ(abc.stack.snapshot()->revision, revisionBefore + (c.moved ? 1 : 0));
    }
}

TEST(EffectStack, RemoveOutOfRangeChangesNothing) {
    // Index 3 is the boundary case, one past the last effect; -1 must be refused and not wrap
    // round to a huge unsigned index.
    for (std::int64_t index : {-1, 3, 100}) {
        StackOfABC abc;
        EXPECT_FALSE(abc.stack.remove(index));
        EXPECT_EQ(namesOf(abc.stack.effects()), (std::vector<std::string>{"A", "B", "C"}));
    }
    StackOfABC abc;
    EXPECT_TRUE(abc.stack.remove(1));
    EXPECT_EQ(namesOf(abc.stack.effects()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(namesOf(*abc.stack.snapshot()), (std::vector<std::string>{"A", "C"}));
}

TEST(EffectStack, ActiveEffectsFollowBothSwitches) {
    StackOfABC abc;
    // The switch is set on the instance, not through the stack, yet both the stack's own filter
    // and the next snapshot have to leave B out.
    abc.stack.effects()[1]->setEnabled(false);
    EXPECT_EQ(namesOf(abc.stack.activeEffects()), (std::vector<std::string>{"A", "C"}));
    std::vector<std::string> snapshotActive;
    for (const auto& state : abc.stack.snapshot()->activeEffects()) snapshotActive.push_back(state->name);
    EXPECT_EQ(snapshotActive, (std::vector<std::string>{"A", "C"}));

    // B is enabled again first, so all three effects are on and the empty results can come only
    // from the stack's switch.
    abc.stack.effects()[1]->setEnabled(true);
    abc.stack.setEnabled(false);
    EXPECT_TRUE(abc.stack.activeEffects().empty());
    EXPECT_TRUE(abc.stack.snapshot()->activeEffects().empty());
}

TEST(EffectStack, SnapshotsAreImmutableAndInstanceEditsRepublish) {
    StackOfABC abc;
    // Holding this snapshot across the edit is the point of the test: it must still report the old
    // amount of 1 afterwards, as a reader that is halfway through a frame would need.
    const auto before = abc.stack.snapshot();
    abc.stack.effects()[0]->setParameter("amount", ParameterValue::ofFloat(0.25));

    const auto after = abc.stack.snapshot();
    EXPECT_NE(after, before);
    // Asks only for a later revision, leaving open how many steps a single parameter edit takes.
    EXPECT_GT(after->revision, before->revision);
    EXPECT_EQ(before->effects[0]->parameters.floatValue("amount", -1), 1.0);
    EXPECT_EQ(after->effects[0]->parameters.floatValue("amount", -1), 0.25);

    // A removed instance no longer republishes the stack.
    auto removed = abc.stack.effects()[0];
    // The local pointer keeps the instance alive after removal so that it can still be edited. The
    // revision is read after the removal, because removing advances it too.
    ASSERT_TRUE(abc.stack.remove(0));
    const auto revision = abc.stack.snapshot()->revision;
    removed->setEnabled(false);
    EXPECT_EQ(abc.stack.snapshot()->revision, revision);
}

TEST(EffectInstance, EnabledAnnouncesOnlyRealChanges) {
    auto effect = instance("A");
    std::vector<EffectInstance::Property> announced;
    auto connection =
        effect->changed().connect([&](EffectInstance::Property property) { announced.push_back(property); });
    // The instance is already enabled, so this call changes nothing and must stay silent. The
    // stack's own switch follows the same rule further down.
    effect->setEnabled(true);
    EXPECT_TRUE(announced.empty());
    effect->setEnabled(false);
    effect->setParameter("amount", ParameterValue::ofFloat(1));  // same value: still announces
    EXPECT_EQ(announced, (std::vector{EffectInstance::Property::isEnabled, EffectInstance::Property::parameters}));

    EffectStack stack;
    int stackAnnouncements = 0;
    auto stackConnection = stack.changed().connect([&](EffectStack::Property) { ++stackAnnouncements; });
    stack.setEnabled(true);
    EXPECT_EQ(stackAnnouncements, 0);
    stack.setEnabled(false);
    EXPECT_EQ(stackAnnouncements, 1);
}

TEST(EffectInstance, CurrentValuesLayerNonEmptyTracksOverStaticValues) {
    EffectInstance effect(Uuid::random(), "builtin.brightness", "Brightness",
                          {{"brightness", ParameterValue::ofFloat(0.2)}, {"contrast", ParameterValue::ofFloat(1)}});
    // With no tracks the result holds just the static parameters, whatever time is asked for.
    EXPECT_EQ(effect.currentValues(Rational(5, 1)).allKeys(), effect.parameters().allKeys());
    EXPECT_EQ(effect.currentValues(Rational(5, 1)).floatValue("brightness", -1), 0.2);

    // An empty track has no value at any time, so it must be skipped and not blank out contrast,
    // which stays at 1.
    effect.setKeyframeTracks({{"contrast", KeyframeTrack{}}});  // empty: the static value stays
    effect.addKeyframe("brightness", {Rational(0, 1), ParameterValue::ofFloat(0), KeyframeTrack::Keyframe::Linear{}});
    effect.addKeyframe("brightness", {Rational(1, 1), ParameterValue::ofFloat(1), KeyframeTrack::Keyframe::Linear{}});
    effect.addKeyframe("saturation", {Rational(0, 1), ParameterValue::ofFloat(3), KeyframeTrack::Keyframe::Hold{}});

    const auto values = effect.currentValues(Rational(1, 2));
    // Halfway between the keyframes 0 and 1 the track gives 0.5, which replaces the static 0.2.
    EXPECT_EQ(values.floatValue("brightness", -1), 0.5);
    EXPECT_EQ(values.floatValue("contrast", -1), 1.0);
    EXPECT_EQ(values.floatValue("saturation", -1), 3.0);  // added although absent from the parameters
    // The layering happens in the returned values only; the stored parameters do not gain the
    // animated key.
    EXPECT_FALSE(effect.parameters().get("saturation").has_value());

    // One keyframe remains, with value 0 at time 0, and it holds for all times. The result is
    // therefore 0 and does not fall back to the static 0.2, since the track is not empty.
    effect.removeKeyframe("brightness", Rational(1, 1));
    EXPECT_EQ(effect.currentValues(Rational(1, 2)).floatValue("brightness", -1), 0.0);
}

}  // namespace
