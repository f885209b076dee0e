/*
 * Checks how events travel from a timeline's bus to its subscribers. Delivery is synchronous:
 * send() calls the current subscribers before it returns and keeps nothing for later ones, and
 * narrower publishers pass on just their own kinds. The later tests change things in the middle of
 * a delivery, first by a subscriber dropping its connection and then by one that makes a further
 * request, whose event is delivered in full before the outer one continues. Events come from
 * requests, so running an undo directly sends none.
 */
#include "TestEdits.h"
#include "TimelineKit/TimelineEventBus.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

// Lists one event per payload kind in the order of the payload's alternatives, so an event's
// position here equals its payload.index(). The expected index lists below depend on that order; a
// new or moved kind has to be changed in both places.
std::vector<TimelineEvent> everyKind() {
    const Uuid a = Uuid::random(), b = Uuid::random();
    return {
        {TimelineEvent::ClipAdded{a, b}},
        {TimelineEvent::ClipRemoved{a, b}},
        {TimelineEvent::ClipMoved{a, b, Rational(1, 1)}},
        {TimelineEvent::ClipResized{a}},
        {TimelineEvent::ClipSplit{a, b, Rational(1, 1)}},
        {TimelineEvent::TrackAdded{a, CoreMediaPlus::TrackType::video, 7}},
        {TimelineEvent::TrackRemoved{a}},
        {TimelineEvent::EffectChanged{a}},
        {TimelineEvent::PlayheadMoved{Rational(1, 1)}},
        {TimelineEvent::UndoPerformed{"Add Clip"}},
        {TimelineEvent::RedoPerformed{"Add Clip"}},
        {TimelineEvent::SelectionChanged{}},
    };
}

}  // namespace

TEST(TimelineEventBus, PublishersFilterByKind) {
    TimelineEventBus bus;
    std::vector<std::size_t> all, clips, effects;
    auto c1 = bus.publisher().subscribe([&](const TimelineEvent& e) { all.push_back(e.payload.index()); });
    auto c2 = bus.clipEvents().subscribe([&](const TimelineEvent& e) { clips.push_back(e.payload.index()); });
    auto c3 = bus.effectEvents().subscribe([&](const TimelineEvent& e) { effects.push_back(e.payload.index()); });
    for (const auto& event : everyKind()) bus.send(event);
    EXPECT_EQ(all, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Indices 0 to 4 are the clip kinds from ClipAdded to ClipSplit. EffectChanged, index 7, is
    // not among them and arrives through effectEvents() alone.
    EXPECT_EQ(clips, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(effects, (std::vector<std::size_t>{7}));
}

TEST(TimelineEventBus, NothingIsStoredOrReplayed) {
    TimelineEventBus bus;
    bus.send({TimelineEvent::TrackRemoved{Uuid::random()}});  // nobody listens: lost
    int early = 0, late = 0;
    auto first = bus.publisher().subscribe([&](const TimelineEvent&) { ++early; });
    bus.send({TimelineEvent::SelectionChanged{}});
    auto second = bus.publisher().subscribe([&](const TimelineEvent&) { ++late; });
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0) << "a late subscriber misses earlier events";
    first.disconnect();
    // By now the first subscriber is gone and the second is connected, so each counter ends at 1,
    // from different events.
    bus.send({TimelineEvent::SelectionChanged{}});
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 1);
}

TEST(TimelineEventBus, ASubscriberMayDisconnectItselfDuringDelivery) {
    TimelineEventBus bus;
    // Declared before the subscription so that the callback can capture it by reference and
    // disconnect it from inside its own call.
    ScopedConnection self;
    int selfCalls = 0, otherCalls = 0;
    self = bus.publisher().subscribe([&](const TimelineEvent&) {
        ++selfCalls;
        self.disconnect();
    });
    auto other = bus.publisher().subscribe([&](const TimelineEvent&) { ++otherCalls; });
    bus.send({TimelineEvent::SelectionChanged{}});
    bus.send({TimelineEvent::SelectionChanged{}});
    EXPECT_EQ(selfCalls, 1);
    // The other subscriber gets both events, including the one during which the connection ahead
    // of it was removed.
    EXPECT_EQ(otherCalls, 2);
}

TEST(TimelineEventBus, ASubscriberMayCallARequestDuringDelivery) {
    // Events reach subscribers synchronously inside the request, after its undo record; a subscriber
    // that makes a further request sees that request's event delivered before the outer delivery goes on.
    auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    const auto first = addTestClip(*timeline, track, Rational(0, 1), Rational(2, 1));
    const auto second = addTestClip(*timeline, track, Rational(5, 1), Rational(2, 1));
    std::vector<std::string> log;
    std::size_t undoDepthSeen = 0;
    auto reacting = timeline->events().clipEvents().subscribe([&](const TimelineEvent& e) {
        const auto* moved = e.as<TimelineEvent::ClipMoved>();
        // ASSERT_NE leaves just this callback when it fails, which is allowed because the lambda
        // returns void.
        ASSERT_NE(moved, nullptr);
        log.push_back("reacting sees " + moved->at.description());
        undoDepthSeen = timeline->undoManager().undoStack().size();
        // Ends the recursion: the nested event names the second clip, so it triggers no further
        // move.
        if (moved->clipID == first->id()) {
            EXPECT_TRUE(requestMoveStart(timeline, second->id(), Rational(10, 1)));
        }
    });
    auto watching = timeline->events().publisher().subscribe([&](const TimelineEvent& e) {
        log.push_back("watching sees " + e.as<TimelineEvent::ClipMoved>()->at.description());
    });

    ASSERT_TRUE(requestMoveStart(timeline, first->id(), Rational(1, 1)));
    // The outer event (1/1) reaches `reacting`, whose request sends 10/1 to both subscribers
    // before `watching` gets 1/1. A later subscriber can thus see events in the reverse order of
    // the edits.
    EXPECT_EQ(log, (std::vector<std::string>{"reacting sees 1/1", "reacting sees 10/1", "watching sees 10/1",
                                             "watching sees 1/1"}));
    // The outer delivery stores the depth before making its request, and the nested one overwrites
    // it with 2, when both moves are recorded.
    EXPECT_EQ(undoDepthSeen, 2u);
    EXPECT_EQ(timeline->duration(), Rational(12, 1));

    log.clear();
    EXPECT_FALSE(requestMoveStart(timeline, Uuid::random(), Rational(3, 1)));
    EXPECT_TRUE(log.empty()) << "a refused request sends nothing";
    EXPECT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(log.empty()) << "undo sends no event";
}
