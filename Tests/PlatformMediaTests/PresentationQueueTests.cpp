// Which queued frame a playing player shows: a frame whose interval is over by the time it could be shown is
// dropped going forward (the picture never trails the clock), and shown otherwise.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Media/Internal/PresentationQueue.h"

namespace {

using namespace Platform::Media;
using namespace Platform::Media::Internal;

constexpr std::int64_t frameNanoseconds = 40'000'000;  // 25 fps

struct StillClock final : PlaybackClock {
    std::int64_t now() const override { return 0; }
};

QueuedFrame queued(int index) {
    QueuedFrame frame;
    frame.time = index * frameNanoseconds;
    frame.duration = frameNanoseconds;
    return frame;
}

// Playing at rate 1 from item time 0 at clock time 0.
PlaybackTimeline playingTimeline() {
    PlaybackTimeline timeline;
    timeline.clock = std::make_shared<StillClock>();
    timeline.rate = 1;
    timeline.anchorItemTime = Platform::Core::MediaTime(0, 1);
    return timeline;
}

TEST(PresentationQueue, AFrameOverdueWhenItCouldBeShownIsDroppedGoingForward) {
    const PlaybackTimeline timeline = playingTimeline();
    struct Case {
        const char* name;
        std::int64_t now;  // clock time of the look, in nanoseconds
        bool dropOverdue;
        bool shown;
    };
    // The only queued frame is frame 1 (40–80 ms): by 90 ms its interval is over.
    const Case cases[] = {
        {"within its interval", 50'000'000, true, true},
        {"over, forward", 90'000'000, true, false},
        {"over, without dropping", 90'000'000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentationQueue queue;
        queue.push(queued(1));
        PlaybackStatistics statistics;
        const auto due = queue.takeDue(timeline, false, c.dropOverdue, c.now, statistics);
        EXPECT_EQ(due.has_value(), c.shown);
        EXPECT_EQ(statistics.presentedFrames, c.shown ? 1 : 0);
        EXPECT_EQ(statistics.droppedFrames, c.shown ? 0 : 1);
        // A dropped frame leaves the queue: it is not shown at a later look either.
        if (!c.shown) {
            EXPECT_FALSE(queue.takeDue(timeline, false, c.dropOverdue, c.now, statistics));
        }
    }
}

TEST(PresentationQueue, ARestartsFirstFrameIsShownHoweverLate) {
    const PlaybackTimeline timeline = playingTimeline();
    PresentationQueue queue;
    QueuedFrame first = queued(0);
    first.immediate = true;
    first.seekID = 7;
    queue.push(std::move(first));
    PlaybackStatistics statistics;
    const auto due = queue.takeDue(timeline, false, true, 10 * frameNanoseconds, statistics);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->seekID, 7u);
}

TEST(PresentationQueue, OfTheFramesBegunTheLatestIsShownAndTheEarlierDropped) {
    const PlaybackTimeline timeline = playingTimeline();
    PresentationQueue queue;
    for (int i = 0; i < 4; ++i) queue.push(queued(i));
    PlaybackStatistics statistics;
    const auto due = queue.takeDue(timeline, false, true, 3 * frameNanoseconds + 1, statistics);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->time, 3 * frameNanoseconds);
    EXPECT_EQ(statistics.droppedFrames, 3);
}

}  // namespace
