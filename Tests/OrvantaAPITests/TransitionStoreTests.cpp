/*
 * Checks a store that holds transitions between pairs of clips, and the queries of the facade
 * built over it. The fixture listens to the store's change signal from the start of each test, so
 * a test can compare both what the store holds and which ids it announced. The first tests expect
 * particular instances; the later per-clip ones compare the store's lookups with a plain scan of
 * its full list, so they rest on that list being right. Ids are random on every run, so
 * expectations are built from the instances themselves.
 */
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Stores/TransitionStore.h"

#include "CommandBus/CommandDispatcher.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/TransitionInstance.h"
#include "EffectsEngine/TransitionType.h"
#include "Platform/Core/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using CoreMediaPlus::Rational;
using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionInstance;
using EffectsEngine::TransitionType;
using OrvantaAPI::TransitionStore;
using Platform::Core::Uuid;

// Every call draws a new id, so two calls with the same clips give two separate transitions. To
// replace a stored one, build the instance directly with its id, as the tests below do.
TransitionInstance dissolve(const Uuid& clipA, const Uuid& clipB, Rational duration = Rational(1, 1)) {
    return TransitionInstance(Uuid::random(), TransitionType::crossDissolve(), duration, clipA, clipB);
}

class TransitionStoreTest : public ::testing::Test {
protected:
    TransitionStore store;
    std::vector<Uuid> announced;
    // Declared after the store and the list: members are destroyed in reverse order, so the
    // connection goes before the list its callback writes to.
    Platform::Core::ScopedConnection recording = store.changed().connect([this](Uuid id) { announced.push_back(id); });
    const Uuid clipA = Uuid::random();
    const Uuid clipB = Uuid::random();
    const Uuid clipC = Uuid::random();
};

TEST_F(TransitionStoreTest, EmptyStoreAnswersNothing) {
    EXPECT_TRUE(store.isEmpty());
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(store.ids().empty());
    EXPECT_FALSE(store.transition(Uuid::random()).has_value());
    EXPECT_FALSE(store.transition(clipA, clipB).has_value());
    EXPECT_FALSE(store.remove(Uuid::random()).has_value());
    EXPECT_TRUE(announced.empty());
}

TEST_F(TransitionStoreTest, PairLookupFindsEitherOrderAndOnlyThatPair) {
    const auto ab = dissolve(clipA, clipB);
    const auto bc = TransitionInstance(Uuid::random(), TransitionType::wipe(TransitionDirection::left), Rational(1, 2),
                                       clipB, clipC);
    store.add(ab);
    store.add(bc);

    EXPECT_EQ(store.transition(clipA, clipB), ab);
    EXPECT_EQ(store.transition(clipB, clipA), ab);
    EXPECT_EQ(store.transition(clipC, clipB), bc);
    // Both clips are in the store, each joined to clipB, but no single transition joins them to
    // each other.
    EXPECT_FALSE(store.transition(clipA, clipC).has_value());
    // Asking for a clip paired with itself must not match ab merely because clipA is one of its
    // ends.
    EXPECT_FALSE(store.transition(clipA, clipA).has_value());
    EXPECT_EQ(store.transition(bc.id()), bc);
}

TEST_F(TransitionStoreTest, AddReplacesTheInstanceWithTheSameIdAndAnnouncesEachWrite) {
    const auto original = dissolve(clipA, clipB);
    store.add(original);
    // Type and duration both differ from the original, so equality with this instance shows that
    // the whole value was replaced.
    const TransitionInstance longer(original.id(), TransitionType::dipToBlack(), Rational(2, 1), clipA, clipB);
    store.add(longer);

    EXPECT_EQ(store.all(), std::vector<TransitionInstance>{longer});
    EXPECT_EQ(store.transition(original.id()), longer);
    EXPECT_EQ(announced, (std::vector<Uuid>{original.id(), original.id()}));
}

TEST_F(TransitionStoreTest, TheStoreItselfAllowsTwoTransitionsForOnePair) {
    store.add(dissolve(clipA, clipB));
    store.add(dissolve(clipB, clipA));
    EXPECT_EQ(store.all().size(), 2u);
    // Which of the two is found depends on their random ids, so only the presence of one is
    // checked.
    EXPECT_TRUE(store.transition(clipA, clipB).has_value());
}

TEST_F(TransitionStoreTest, RemoveReturnsTheInstanceOnceAndUnknownIdsChangeNothing) {
    const auto ab = dissolve(clipA, clipB);
    const auto bc = dissolve(clipB, clipC);
    store.add(ab);
    store.add(bc);
    // Drops the ids announced by the two adds, so that the checks below see removals only.
    announced.clear();

    EXPECT_FALSE(store.remove(Uuid::random()).has_value());
    EXPECT_EQ(store.all().size(), 2u);
    EXPECT_TRUE(announced.empty());

    EXPECT_EQ(store.remove(ab.id()), ab);
    EXPECT_EQ(announced, std::vector<Uuid>{ab.id()});
    EXPECT_FALSE(store.remove(ab.id()).has_value());
    EXPECT_FALSE(store.transition(clipA, clipB).has_value());
    EXPECT_EQ(store.ids(), std::set<Uuid>{bc.id()});
}

TEST_F(TransitionStoreTest, ListsAreInIdOrderWhateverTheOrderOfAdding) {
    std::vector<TransitionInstance> added;
    // With random ids, six instances are already in id order only about once in 720 runs (6!), so
    // a store keeping the order of adding would nearly always fail.
    for (int index = 0; index < 6; ++index) added.push_back(dissolve(Uuid::random(), Uuid::random()));
    for (const auto& transition : added) store.add(transition);

    auto expected = added;
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
    EXPECT_EQ(store.all(), expected);
    std::set<Uuid> ids;
    for (const auto& transition : added) ids.insert(transition.id());
    EXPECT_EQ(store.ids(), ids);
}

// What a scan of every transition gives: the instances joining the clip, in id order.
std::vector<TransitionInstance> scannedTouching(const TransitionStore& store, const Uuid& clipID) {
    std::vector<TransitionInstance> found;
    // A transition with the same clip at both ends passes the test once, so it is expected once in
    // the list, not twice.
    for (const auto& transition : store.all())
        if (transition.clipAID() == clipID || transition.clipBID() == clipID) found.push_back(transition);
    return found;
}

TEST_F(TransitionStoreTest, EachClipsTransitionsFollowEveryAddReplaceAndRemove) {
    const Uuid clipD = Uuid::random();
    const std::vector<Uuid> clips{clipA, clipB, clipC, clipD};
    const auto ab = dissolve(clipA, clipB);
    const auto bc = dissolve(clipB, clipC);
    const auto ba = dissolve(clipB, clipA);
    const auto selfJoined = dissolve(clipD, clipD);
    const auto expectScanned = [&](const char* step) {
        for (const auto& clip : clips) {
            EXPECT_EQ(store.touching(clip), scannedTouching(store, clip)) << step;
            for (const auto& other : clips) {
                const auto all = store.all();
                // Where several transitions join the pair, the lookup must give the first in id
                // order: for clipA and clipB that is whichever of ab and ba has the smaller id.
                const auto first =
                    std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.joins(clip, other); });
                EXPECT_EQ(store.transition(clip, other),
                          first == all.end() ? std::nullopt : std::optional<TransitionInstance>(*first))
                    << step;
            }
        }
    };
    for (const auto& transition : {ab, bc, ba, selfJoined}) store.add(transition);
    expectScanned("added");
    // The same id given other clips: the clips it left no longer list it.
    store.add(TransitionInstance(ab.id(), ab.type(), ab.duration(), clipC, clipD));
    // Now clipA has only ba, clipB has bc and ba, clipC has ab and bc, and clipD has ab and
    // selfJoined.
    expectScanned("replaced by one joining other clips");
    store.remove(bc.id());
    store.remove(selfJoined.id());
    expectScanned("removed");
    EXPECT_TRUE(store.touching(Uuid::random()).empty());
}

// Hundreds of clips share the per-clip table's neighbouring slots: taking one clip's last transition away must
// leave every other clip's still found.
TEST_F(TransitionStoreTest, ManyClipsKeepTheirTransitionsThroughRandomAddsReplacementsAndRemovals) {
    // The fixed seed repeats the choice of actions and positions, but the ids still differ from
    // run to run.
    std::mt19937 random(7);
    std::vector<Uuid> clips(300);
    for (auto& clip : clips) clip = Uuid::random();
    const auto anyClip = [&] { return clips[std::uniform_int_distribution<std::size_t>(0, clips.size() - 1)(random)]; };
    std::vector<Uuid> stored;
    for (int step = 0; step < 3000; ++step) {
        // 0 to 4 adds, 5 and 6 replace, 7 to 9 remove. The store thus grows by about 0.2 per step,
        // to some 600 transitions after 3000 steps, while clips keep losing their last one along
        // the way.
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        // An empty list forces an add, since size() - 1 below would wrap round to a huge index.
        if (action < 5 || stored.empty()) {
            const auto added = dissolve(anyClip(), anyClip());
            store.add(added);
            stored.push_back(added.id());
        } else {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, stored.size() - 1)(random);
            if (action < 7) {
                // The id stays the same, so the list of stored ids needs no change.
                store.add(TransitionInstance(stored[at], TransitionType::crossDissolve(), Rational(1, 1), anyClip(),
                                             anyClip()));
            } else {
                ASSERT_TRUE(store.remove(stored[at]).has_value());
                stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        // Compares at steps 99, 199 and so on up to 2999, 30 times in all, because each comparison
        // scans the whole store once for each of the 300 clips.
        if (step % 100 != 99) continue;
        for (const auto& clip : clips) ASSERT_EQ(store.touching(clip), scannedTouching(store, clip)) << "step " << step;
    }
}

TEST(TransitionAPIQueries, ReadTheStoreItWasGiven) {
    Platform::Core::RunLoop loop;
    CommandBus::CommandDispatcher dispatcher(10, loop);
    TransitionStore store;
    OrvantaAPI::TransitionAPI api(dispatcher, store);
    const Uuid clipA = Uuid::random();
    const Uuid clipB = Uuid::random();

    // The same address shows that the facade refers to this store and holds no copy.
    EXPECT_EQ(&api.store(), &store);
    EXPECT_TRUE(api.transitions().empty());
    EXPECT_FALSE(api.transition(clipA, clipB).has_value());

    const auto ab = dissolve(clipA, clipB);
    // Added straight to the store after the facade was built, so the answers below must be read
    // from it at the time of asking.
    store.add(ab);
    EXPECT_EQ(api.transitions(), std::vector<TransitionInstance>{ab});
    EXPECT_EQ(api.transition(clipB, clipA), ab);
}

}  // namespace
