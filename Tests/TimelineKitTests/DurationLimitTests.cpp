// The timeline's duration limit: every request that would make the timeline end beyond it refuses as a
// whole (nothing changed, no undo step, counted), whichever way it lengthens the timeline; one that does not
// lengthen a timeline already beyond it still runs; and speeds too slow to play anything are refused.

#include "EditFixtures.h"

#include "TimelineKit/ExactSpeed.h"
#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

const Rational hundredHours = sec(100 * 3600);

struct DurationLimit : ::testing::Test {
    DurationLimit() {
        timeline->setDurationLimit(hundredHours);
        track = addVideoTrack(*timeline);
        clip = placeClip(*timeline, track, sec(0), sec(0), sec(1))->id();
    }
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid track;
    Uuid clip;
};

TEST_F(DurationLimit, EditsThatWouldEndBeyondItAreRefusedWhole) {
    const Uuid asset = Uuid::random();
    const struct {
        const char* what;
        std::function<TimelineKit::EditOutcome(TimelineModel&)> edit;
    } cases[] = {
        {"speed 1e-6 on a 1 s clip (278 h)", [&](TimelineModel& t) { return t.requestSpeedChange(clip, 1e-6); }},
        {"fit 1 s into 99 h at 2 h",
         [&](TimelineModel& t) {
             return t.requestFitToFill(asset, track, sec(7200), sec(0), sec(1), sec(99 * 3600)).outcome();
         }},
        {"a clip from 99 h to 198 h",
         [&](TimelineModel& t) {
             return t.requestAddClip(asset, track, sec(99 * 3600), sec(0), sec(99 * 3600)).outcome();
         }},
        {"a move to 100 h", [&](TimelineModel& t) { return t.requestClipMove(clip, track, hundredHours); }},
        {"a trim to 101 h",
         [&](TimelineModel& t) {
             return t.requestClipResize(clip, CoreMediaPlus::TrimEdge::trailing, sec(101 * 3600));
         }},
        {"placed on top at 100 h",
         [&](TimelineModel& t) { return t.requestPlaceOnTop(asset, hundredHours, sec(0), sec(1)).outcome(); }},
        {"inserted 100 h long before the clip",
         [&](TimelineModel& t) {
             return t.requestInsertEdit(asset, track, sec(0), sec(0), hundredHours, {}).outcome();
         }},
    };
    for (const auto& c : cases) {
        const auto before = captureState(*timeline);
        const auto refusals = timeline->durationLimitRefusals();
        const auto outcome = c.edit(*timeline);
        EXPECT_FALSE(outcome) << c.what;
        // The refusal says why, naming the limit as the window writes times (at the default 24 per second).
        EXPECT_EQ(outcome.kind(), TimelineKit::RefusalKind::beyondDurationLimit) << c.what;
        EXPECT_EQ(outcome.reason(), "The timeline would end after its limit of 100:00:00:00") << c.what;
        EXPECT_EQ(timeline->durationLimitRefusals(), refusals + 1) << c.what;
        EXPECT_TRUE(sameState(before, captureState(*timeline))) << c.what;
        EXPECT_FALSE(timeline->undoManager().canUndo()) << c.what;
        EXPECT_EQ(timeline->duration(), sec(1)) << c.what;
    }
    // Up to the limit itself is allowed.
    EXPECT_TRUE(timeline->requestClipMove(clip, track, hundredHours - sec(1)));
    EXPECT_EQ(timeline->duration(), hundredHours);
}

TEST_F(DurationLimit, ATimelineAlreadyBeyondItMayBeEditedWithoutGrowing) {
    const auto late = placeClip(*timeline, track, sec(200 * 3600), sec(0), sec(10))->id();
    EXPECT_TRUE(timeline->requestClipSplit(late, sec(200 * 3600 + 5)));
    EXPECT_TRUE(timeline->requestClipMove(clip, track, sec(3600)));
    EXPECT_FALSE(timeline->requestClipResize(late, CoreMediaPlus::TrimEdge::trailing, sec(200 * 3600 + 20)));
    EXPECT_TRUE(timeline->requestClipDelete(late));
    timeline->setDurationLimit(std::nullopt);
    EXPECT_TRUE(timeline->requestClipMove(clip, track, sec(300 * 3600)));
}

TEST_F(DurationLimit, SpeedsTooSlowToPlayAnythingAreRefused) {
    EXPECT_FALSE(timeline->requestSpeedChange(clip, 1e-9));
    EXPECT_FALSE(timeline->requestSpeedChange(clip, minimumSpeed / 2));
    EXPECT_EQ(timeline->clip(clip)->speed(), 1.0);
    EXPECT_EQ(timeline->durationLimitRefusals(), 0u) << "refused for the speed, not the length";
}

}  // namespace
