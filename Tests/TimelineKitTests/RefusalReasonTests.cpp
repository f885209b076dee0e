// The timeline model says why it refuses an edit, where it decides: the sentence names the track as the window
// shows it and times as timecodes at the rate it is given (24 per second without one), and the refusal's kind
// tells a missing item from an edit that cannot be made. A refused edit changes nothing; a done one carries no
// text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditFixtures.h"
#include "TimelineKit/EditsUnderGivenIDs.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimLimits.h"

namespace {

using namespace TimelineKitTesting;
using CoreMediaPlus::TrimEdge;
using TimelineKit::EditOutcome;
using TimelineKit::Rational;
using TimelineKit::RefusalKind;
using TimelineKit::TimelineModel;
using TimelineKit::Uuid;

/// V1 with A [0, 4) and B [4, 8) (both of source [2, 6)) and A1 empty, timecodes at 25 per second.
class RefusalReasonTest : public ::testing::Test {
protected:
    void SetUp() override {
        timeline->setTimecodeRate([] { return Rational(25, 1); });
        v1 = addVideoTrack(*timeline);
        a1 = addAudioTrack(*timeline);
        a = placeClip(*timeline, v1, sec(0), sec(2), sec(6))->id();
        b = placeClip(*timeline, v1, sec(4), sec(2), sec(6))->id();
    }

    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    const Uuid nowhere = Uuid::random();
    Uuid v1, a1, a, b;
};

TEST_F(RefusalReasonTest, EachRefusalSaysWhy) {
    const std::string missing = nowhere.string();
    const struct {
        const char* what;
        std::function<EditOutcome(TimelineModel&)> edit;
        RefusalKind kind;
        std::string reason;
    } cases[] = {
        {"add on no track",
         [&](TimelineModel& t) { return t.requestAddClip(nowhere, nowhere, sec(0), sec(0), sec(1)).outcome(); },
         RefusalKind::notFound, "Track not found: " + missing},
        {"delete nothing", [&](TimelineModel& t) { return t.requestClipDelete(nowhere); }, RefusalKind::notFound,
         "Clip not found: " + missing},
        {"split at the clip's end", [&](TimelineModel& t) { return t.requestClipSplit(a, sec(4)); },
         RefusalKind::notPossible,
         "The cut at 00:00:04:00 is not inside the clip, which runs from 00:00:00:00 to 00:00:04:00"},
        {"split between frames", [&](TimelineModel& t) { return t.requestClipSplit(a, Rational(101, 10)); },
         RefusalKind::notPossible,
         "The cut at 00:00:10:02 is not inside the clip, which runs from 00:00:00:00 to 00:00:04:00"},
        {"trim the end onto the start",
         [&](TimelineModel& t) { return t.requestClipResize(a, TrimEdge::trailing, sec(0)); }, RefusalKind::notPossible,
         "The edit would leave the clip with no length"},
        {"trim the start before the media",
         [&](TimelineModel& t) { return t.requestClipResize(b, TrimEdge::leading, sec(1)); }, RefusalKind::notPossible,
         "The edit would start the clip before the start of its media"},
        {"ripple trim past the end",
         [&](TimelineModel& t) { return t.requestRippleTrim(b, TrimEdge::leading, sec(9), {}); },
         RefusalKind::notPossible, "The edit would leave the clip with no length"},
        {"roll the left clip to nothing", [&](TimelineModel& t) { return t.requestRollTrim(a, b, sec(0)); },
         RefusalKind::notPossible, "The edit would leave the left clip with no length"},
        {"roll the right clip before its media", [&](TimelineModel& t) { return t.requestRollTrim(a, b, sec(1)); },
         RefusalKind::notPossible, "The edit would start the right clip before the start of its media"},
        {"slide over the right neighbour", [&](TimelineModel& t) { return t.requestSlide(a, sec(4), std::nullopt, b); },
         RefusalKind::notPossible, "The edit would leave the right neighbour with no length"},
        {"move to no track", [&](TimelineModel& t) { return t.requestClipMove(a, nowhere, sec(9)); },
         RefusalKind::notFound, "Track not found: " + missing},
        {"insert nothing",
         [&](TimelineModel& t) { return t.requestInsertEdit(nowhere, v1, sec(1), sec(3), sec(2), {}).outcome(); },
         RefusalKind::notPossible,
         "The source range is empty: it ends at 00:00:02:00, not after its start at 00:00:03:00"},
        {"replace where nothing lies",
         [&](TimelineModel& t) { return t.requestReplaceEdit(nowhere, a1, sec(0), Rational(9, 2)).outcome(); },
         RefusalKind::notPossible, "No clip of A1 lies under the playhead at 00:00:04:12"},
        {"speed of zero", [&](TimelineModel& t) { return t.requestSpeedChange(a, 0.0); }, RefusalKind::notPossible,
         "The speed must be a finite number of at least 0.000001, not 0"},
        {"enable an enabled clip", [&](TimelineModel& t) { return t.requestSetClipEnabled(a, true); },
         RefusalKind::notPossible, "The clip is enabled already"},
        {"blade where nothing lies", [&](TimelineModel& t) { return t.requestBladeAll(sec(9)); },
         RefusalKind::notPossible, "No clip lies across 00:00:09:00 to cut"},
        {"remove no marker", [&](TimelineModel& t) { return t.requestRemoveMarker(nowhere); }, RefusalKind::notFound,
         "Marker not found: " + missing},
        {"remove no subtitle track", [&](TimelineModel& t) { return t.requestRemoveSubtitleTrack(nowhere); },
         RefusalKind::notFound, "Subtitle track not found: " + missing},
        {"a video track under a taken id",
         [&](TimelineModel& t) {
             return TimelineKit::requestTrackInsert(t, 0, CoreMediaPlus::TrackType::video, v1).outcome();
         },
         RefusalKind::idInUse, "Track already exists: " + v1.string()},
        {"undo with no history", [&](TimelineModel& t) { return t.undoManager().undo(); }, RefusalKind::nothingToStep,
         "Nothing to undo"},
    };
    for (const auto& c : cases) {
        const auto before = captureState(*timeline);
        const auto outcome = c.edit(*timeline);
        ASSERT_FALSE(outcome) << c.what;
        EXPECT_EQ(outcome.kind(), c.kind) << c.what;
        EXPECT_EQ(outcome.reason(), c.reason) << c.what;
        EXPECT_TRUE(sameState(before, captureState(*timeline))) << c.what;
        EXPECT_FALSE(timeline->undoManager().canUndo()) << c.what;
    }
}

// A move onto another clip names the track as the window shows it and where the overlap would begin.
TEST_F(RefusalReasonTest, AnOverlapNamesTheTrackAndTheTimeItWouldBegin) {
    struct Case {
        Rational at;
        std::string reason;
    };
    const Case cases[] = {
        // A starting inside B: the overlap begins at A's new start, 4.48 s, frame 12 of second 4.
        {Rational(112, 25), "The clip would overlap V1 at 00:00:04:12"},
        // A ending inside B: it begins at B's start.
        {sec(2), "The clip would overlap V1 at 00:00:04:00"},
        // Touching B is no overlap.
        {sec(8), ""},
    };
    for (const auto& c : cases) {
        const auto outcome = TimelineKit::moveOverlapRefusal(*timeline, a, v1, c.at);
        EXPECT_EQ(outcome.reason(), c.reason) << c.at;
        EXPECT_EQ(outcome.ok(), c.reason.empty()) << c.at;
        EXPECT_EQ(TimelineKit::moveWouldOverlap(*timeline, a, v1, c.at), !c.reason.empty()) << c.at;
    }
    EXPECT_EQ(TimelineKit::moveOverlapRefusal(*timeline, nowhere, v1, sec(0)).reason(),
              "Clip not found: " + nowhere.string());
}

// The duration limit's refusal keeps its own kind, so callers can answer it as they did before.
TEST_F(RefusalReasonTest, TheDurationLimitIsItsOwnKind) {
    timeline->setDurationLimit(sec(10));
    const auto outcome = timeline->requestClipMove(a, v1, sec(9));
    EXPECT_EQ(outcome.kind(), RefusalKind::beyondDurationLimit);
    EXPECT_EQ(outcome.reason(), "The timeline would end after its limit of 00:00:10:00");
}

// A done edit is an outcome without text; an addition carries the new id.
TEST_F(RefusalReasonTest, ADoneEditCarriesNoReason) {
    const auto split = timeline->requestClipSplit(a, sec(1));
    EXPECT_TRUE(split.ok());
    EXPECT_TRUE(split.reason().empty());
    const auto added = timeline->requestAddClip(nowhere, a1, sec(0), sec(0), sec(1));
    ASSERT_TRUE(added.ok());
    EXPECT_TRUE(added.reason().empty());
    EXPECT_NE(timeline->clip(*added), nullptr);
}

}  // namespace
