// Blade all: one split request per video and audio track whose clip covers the time.

#include "EditFixtures.h"
#include "RecordedTimeline.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

using BladeAll = RecordedTimeline;

// V1 holds A [0, 10), V2 holds B [4, 6), A1 holds C [2, 8); blade at 4.
TEST_F(BladeAll, CutsEachTrackWhoseClipStraddlesTheTime) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid v2 = addVideoTrack(*timeline);
    const Uuid a1 = addAudioTrack(*timeline);
    const auto a = placeClip(*timeline, v1, sec(0), sec(0), sec(10));
    const auto b = placeClip(*timeline, v2, sec(4), sec(0), sec(2));
    const auto c = placeClip(*timeline, a1, sec(2), sec(0), sec(6));
    const auto before = captureState(*timeline);

    ASSERT_TRUE(timeline->requestBladeAll(sec(4)));
    ASSERT_EQ(recorder.events().size(), 2u);
    const Uuid aRight = recorder.events()[0].as<TimelineEvent::ClipSplit>()->newClipID;
    const Uuid cRight = recorder.events()[1].as<TimelineEvent::ClipSplit>()->newClipID;
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{clipSplit(a->id(), aRight, sec(4)), clipSplit(c->id(), cRight, sec(4))}));
    EXPECT_EQ(recorder.undoTopAtEach(), (std::vector<std::string>{"Split Clip", "Split Clip"}));
    EXPECT_EQ(undoDescriptions(*timeline), (std::vector<std::string>{"Split Clip", "Split Clip"}));
    EXPECT_EQ(a->endTime(), sec(4));
    EXPECT_EQ(c->endTime(), sec(4));
    EXPECT_EQ(b->endTime(), sec(6)) << "B starts at the time: nothing to cut";
    EXPECT_EQ(timeline->clip(aRight)->trackID(), v1);
    EXPECT_EQ(timeline->clip(cRight)->startTime(), sec(4));
    const auto after = captureState(*timeline);

    // One undo per cut, the audio track's first; redo brings back the same ids.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_NE(timeline->clip(aRight), nullptr);
    EXPECT_EQ(timeline->clip(cRight), nullptr);
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(*timeline)));
    ASSERT_TRUE(timeline->undoManager().redo());
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_TRUE(sameState(after, captureState(*timeline)));
}

// The cut keeps what the clip plays: the right part plays on from the source time at the cut.
TEST_F(BladeAll, RightPartsKeepSpeedAndEnabledFlag) {
    const Uuid v1 = addVideoTrack(*timeline);
    const auto fast = placeClip(*timeline, v1, sec(10), sec(1), sec(11));
    fast->setSpeed(2.0);
    fast->setEnabled(false);

    ASSERT_TRUE(timeline->requestBladeAll(sec(14)));
    const auto right = timeline->clip(recorder.events().at(0).as<TimelineEvent::ClipSplit>()->newClipID);
    EXPECT_EQ(right->sourceIn(), sec(9));
    EXPECT_EQ(right->endTime(), sec(20));
    EXPECT_EQ(right->speed(), 2.0);
    EXPECT_FALSE(right->isEnabled());
}

TEST_F(BladeAll, NothingToCutIsFalseAndChangesNothing) {
    const Uuid v1 = addVideoTrack(*timeline);
    placeClip(*timeline, v1, sec(0), sec(0), sec(5));
    placeClip(*timeline, Uuid::random(), sec(0), sec(0), sec(10));  // on no track of the timeline
    auto subtitles = timeline->subtitleTracks();
    subtitles.push_back(SubtitleTrackModel::create(Uuid::random(), "Subtitles"));
    timeline->setSubtitleTracks(subtitles);
    const auto before = observe(*timeline, recorder);

    for (const Rational& at : {sec(5), sec(7), sec(0), Rational::invalid()}) {
        EXPECT_FALSE(timeline->requestBladeAll(at)) << at;
        EXPECT_TRUE(unchanged(before, observe(*timeline, recorder))) << at;
    }
    const auto empty = TimelineModel::create();
    EXPECT_FALSE(empty->requestBladeAll(sec(1)));
}

}  // namespace
