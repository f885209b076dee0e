// The player: exact seeks with ordered completions, playback pace and observer ticks, reverse and fast
// shuttle, frames reaching several outputs, item changes, and observers moving between players.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "MediaTestSupport.h"
#include "PlayerTestSupport.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/Player.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;
using namespace std::chrono_literals;

std::shared_ptr<PlayerItem> itemFor(PlayerClip clip) {
    return std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(playerClip(clip)));
}

// A player on `clip` paused on its first frame, with one output attached.
struct Fixture {
    MainLoop main;
    std::shared_ptr<VideoOutput> output = std::make_shared<VideoOutput>();
    std::shared_ptr<PlayerItem> item;
    std::unique_ptr<Player> player;

    explicit Fixture(PlayerClip clip, PlayerOptions options = {}) : item(itemFor(clip)) {
        item->addOutput(output);
        player = std::make_unique<Player>(item, options);
        EXPECT_TRUE(waitForFrame(main, *output, 0)) << "no first frame";
    }
};

TEST(Player, ShowsTheFirstFrameOfANewItemWhilePaused) {
    Fixture f(PlayerClip::shortGroups);
    EXPECT_EQ(latestIndex(*f.output), 0);
    EXPECT_EQ(f.item->status(), PlayerItem::Status::readyToPlay);
    EXPECT_TRUE(isSameInstant(f.item->duration(), MediaTime(4, 1)));
    EXPECT_TRUE(isSameInstant(f.player->currentTime(), MediaTime(0, 1)));
}

TEST(Player, ExactSeekLandsOnTheFrameShownAtTheTime) {
    Fixture f(PlayerClip::longGroup);
    // 30 fps, one group of pictures with B-frames: every target is reached by decoding from the start.
    const struct {
        double seconds;
        int frame;
    } cases[] = {{2.5, 75},     {0.0, 0},    {5.99, 179}, {1.0 / 30 - 0.001, 0},
                 {1.0 / 30, 1}, {4.02, 120}, {3.5, 105},  {0.7, 21}};
    for (const auto& c : cases) {
        const MediaTime target = secondsTime(c.seconds);
        const std::optional<bool> finished = seekAndWait(f.main, *f.player, target);
        ASSERT_TRUE(finished.has_value()) << c.seconds;
        EXPECT_TRUE(*finished) << c.seconds;
        EXPECT_EQ(latestIndex(*f.output), c.frame) << c.seconds;
        EXPECT_TRUE(isSameInstant(f.player->currentTime(), target)) << c.seconds;
    }
}

TEST(Player, SeekPastTheEndShowsTheLastFrameAndStopsThere) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, MediaTime(10, 1)), std::optional<bool>(true));
    EXPECT_EQ(latestIndex(*f.output), 99);
    EXPECT_TRUE(isSameInstant(f.player->currentTime(), MediaTime(4, 1)));
}

TEST(Player, SupersededSeeksCompleteUnfinishedAndInRequestOrder) {
    Fixture f(PlayerClip::longGroup);
    std::vector<std::pair<int, bool>> completions;
    for (int i = 0; i < 4; ++i)
        f.player->seek(MediaTime(150 - 40 * i, 30), MediaTime(0, 1), MediaTime(0, 1),
                       [&completions, i](bool finished) { completions.emplace_back(i, finished); });
    ASSERT_TRUE(f.main.loop.runUntil([&] { return completions.size() == 4; }, 20s));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(completions[static_cast<std::size_t>(i)].first, i);
    EXPECT_TRUE(completions.back().second);
    EXPECT_EQ(latestIndex(*f.output), 30);
    // A seek to a time that is not a number ends unfinished at once.
    EXPECT_EQ(seekAndWait(f.main, *f.player, MediaTime::indefinite()), std::optional<bool>(false));
}

// A viewer's picture of each frame is made with the frame, on the player's threads: the output hands over the
// picture of the frame it holds, made by its maker at the time; frames made before the maker changed come without.
TEST(Player, AnOutputsPictureMakerMakesEachFramesPictureWithTheFrame) {
    Fixture f(PlayerClip::shortGroups);
    const auto quarter = [](const VideoFrame& frame) {
        FrameConverter converter;
        VideoFrame picture = converter.convert(frame, PixelFormat::bgra8, frame.width() / 4, frame.height() / 4);
        picture.time = frame.time;
        return picture;
    };
    const auto maker = std::make_shared<const PictureMaker>(quarter);
    f.output->setPictureMaker(maker);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(1.3)), std::optional<bool>(true));
    std::optional<VideoFrame> picture;
    const auto frame = f.output->copyFrame(f.output->itemTimeNow(), nullptr, &picture);
    ASSERT_TRUE(frame && picture);
    EXPECT_EQ(picture->width(), frame->width() / 4);
    EXPECT_EQ(picture->format(), PixelFormat::bgra8);
    EXPECT_TRUE(isSameInstant(picture->time, frame->time));

    // A new maker (the viewer was resized): a frame made ahead with the old one comes without its picture.
    const auto resized = std::make_shared<const PictureMaker>(quarter);
    f.output->setPictureMaker(resized);
    f.output->deliverFrame(*frame, maker, picture);
    f.output->copyFrame(f.output->itemTimeNow(), nullptr, &picture);
    EXPECT_FALSE(picture.has_value()) << "a frame made ahead with the old maker";
    f.output->deliverFrame(*frame, resized, quarter(*frame));
    f.output->copyFrame(f.output->itemTimeNow(), nullptr, &picture);
    EXPECT_TRUE(picture.has_value());

    // A maker that fails leaves the frame without a picture; the frame still comes.
    f.output->setPictureMaker(
        std::make_shared<const PictureMaker>([](const VideoFrame&) -> VideoFrame { throw std::runtime_error("no"); }));
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(2)), std::optional<bool>(true));
    EXPECT_EQ(latestIndex(*f.output), 50);
    f.output->copyFrame(f.output->itemTimeNow(), nullptr, &picture);
    EXPECT_FALSE(picture.has_value());
}

TEST(Player, PausedSeekDeliversItsFrameToEveryOutput) {
    Fixture f(PlayerClip::shortGroups);
    auto second = std::make_shared<VideoOutput>(VideoOutputSettings{PixelFormat::bgra8});
    f.item->addOutput(second);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(1.3)), std::optional<bool>(true));
    EXPECT_EQ(latestIndex(*f.output), 32);
    ASSERT_TRUE(second->latestFrame().has_value());
    EXPECT_EQ(second->latestFrame()->format(), PixelFormat::bgra8);
    EXPECT_EQ(latestIndex(*second), 32);
    // Nothing new arrives while paused.
    const std::uint64_t delivered = f.output->deliveredFrameCount();
    EXPECT_TRUE(f.output->hasNewFrame(f.output->itemTimeNow()));
    f.output->copyFrame(f.output->itemTimeNow());
    f.main.loop.runFor(150ms);
    EXPECT_EQ(f.output->deliveredFrameCount(), delivered);
    EXPECT_FALSE(f.output->hasNewFrame(f.output->itemTimeNow()));
}

TEST(Player, AnOutputAttachedToAPausedItemReceivesThePictureOnScreen) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(2.2)), std::optional<bool>(true));
    auto late = std::make_shared<VideoOutput>();
    f.item->addOutput(late);
    ASSERT_TRUE(waitForFrame(f.main, *late, 0));
    EXPECT_EQ(latestIndex(*late), 55);
    EXPECT_TRUE(isSameInstant(late->itemTimeNow(), secondsTime(2.2)));
    EXPECT_EQ(f.output->deliveredFrameCount(), 2u);  // the first frame and the seek's, not again
}

TEST(Player, OneSecondOfPlaybackTicksAboutSixtyTimesWithRisingTimes) {
    Fixture f(PlayerClip::shortGroups);
    std::vector<MediaTime> ticks;
    const auto token =
        f.player->addPeriodicTimeObserver(MediaTime(1, 60), [&](const MediaTime& time) { ticks.push_back(time); });
    const auto started = std::chrono::steady_clock::now();
    f.player->play();
    // Served until a tick reports a second played, however slowly this machine runs today.
    ASSERT_TRUE(f.main.loop.runUntil([&] { return !ticks.empty() && toSeconds(ticks.back()) >= 1.0; },
                                     std::chrono::seconds(20 * slowBuildFactor)));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    f.player->pause();
    f.player->removeTimeObserver(token);
    // The time follows the clock, neither ahead nor behind.
    EXPECT_NEAR(toSeconds(f.player->currentTime()), elapsed.count(), 0.1);
    const double played = toSeconds(ticks.back());
    // Never more than one tick a period; a stalled loop may drop some, so the floor is loose, the more so in
    // the slow builds.
    EXPECT_LE(static_cast<double>(ticks.size()), played * 60 + 2);
    EXPECT_GE(ticks.size(), 30u / static_cast<unsigned>(slowBuildFactor));
    EXPECT_TRUE(
        std::is_sorted(ticks.begin(), ticks.end(), [](const auto& a, const auto& b) { return isBefore(a, b); }));
    // The frames shown followed the clock: the output comes to hold the frame at the player's time.
    const int expected = static_cast<int>(std::floor(toSeconds(f.player->currentTime()) * 25));
    f.main.loop.runUntil([&] { return std::abs(latestIndex(*f.output) - expected) <= 1; }, std::chrono::seconds(20));
    EXPECT_NEAR(latestIndex(*f.output), expected, 1);
}

TEST(Player, PlaysForwardInOrderFromTheFramesTime) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(1.5)), std::optional<bool>(true));
    f.player->play();
    const std::vector<SeenFrame> seen = watchOutputFor(f.main, *f.output, 13);
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_EQ(seen.front().index, 37);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].index, seen[i - 1].index);
    for (const SeenFrame& frame : seen)
        EXPECT_EQ(frame.index, static_cast<int>(std::lround(toSeconds(frame.time) * 25)));
}

TEST(Player, ReversePlayShowsDescendingFrames) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(2.5)), std::optional<bool>(true));
    f.player->setRate(-1);
    const std::vector<SeenFrame> seen = watchOutputFor(f.main, *f.output, 14);
    ASSERT_EQ(seen.size(), 14u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i].index, seen[i - 1].index) << i;
    // Groups of pictures are one second long: the run crossed at least one group boundary (frame 50).
    EXPECT_LT(seen.back().index, 50);
    EXPECT_TRUE(isBefore(f.player->currentTime(), MediaTime(2, 1)));
}

TEST(Player, ReversePlayStopsAtTheStart) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(0.3)), std::optional<bool>(true));
    f.player->setRate(-2);
    ASSERT_TRUE(f.main.loop.runUntil([&] { return f.player->rate() == 0; }, 5s));
    EXPECT_TRUE(isSameInstant(f.player->currentTime(), MediaTime(0, 1)));
    EXPECT_TRUE(f.main.loop.runUntil([&] { return latestIndex(*f.output) == 0; }, 5s));
}

using Instants = std::vector<std::chrono::steady_clock::time_point>;

// Pauses longer than 100 ms (in an optimised build) between consecutive frames a viewer saw, leaving out
// those during which the process itself was starved of the processor (its 60 Hz ticks paused too): a
// loaded test machine is not the player stalling.
std::vector<std::chrono::milliseconds> playerStalls(const Instants& frames, const Instants& ticks) {
    std::vector<std::chrono::milliseconds> stalls;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] - frames[i - 1] <= 100ms * slowBuildFactor) continue;
        std::chrono::steady_clock::duration longestTickGap{};
        std::optional<std::chrono::steady_clock::time_point> previous;
        for (const auto tick : ticks) {
            if (tick < frames[i - 1] || tick > frames[i]) continue;
            if (previous) longestTickGap = std::max(longestTickGap, tick - *previous);
            previous = tick;
        }
        if (previous && longestTickGap < 50ms * slowBuildFactor)
            stalls.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(frames[i] - frames[i - 1]));
    }
    return stalls;
}

TEST(Player, ShuttleAtThirtyTwoTimesKeepsThePictureMoving) {
    for (const double rate : {32.0, -32.0}) {
        Fixture f(PlayerClip::shuttle);
        if (rate < 0) {
            ASSERT_EQ(seekAndWait(f.main, *f.player, MediaTime(23, 1)), std::optional<bool>(true));
        }
        Instants ticks;
        const auto token = f.player->addPeriodicTimeObserver(
            MediaTime(1, 60), [&](const MediaTime&) { ticks.push_back(std::chrono::steady_clock::now()); });
        f.player->setRate(rate);
        const std::vector<SeenFrame> seen = watchOutput(f.main, *f.output, 500ms);
        // Under sanitizers the path runs, but its pace is not judged.
        ASSERT_GE(seen.size(), slowBuildFactor == 1 ? 5u : 1u) << rate;
        Instants instants;
        for (const SeenFrame& frame : seen) instants.push_back(frame.seenAt);
        EXPECT_TRUE(playerStalls(instants, ticks).empty()) << rate;
        for (std::size_t i = 1; i < seen.size(); ++i) {
            if (rate > 0) {
                EXPECT_GT(seen[i].index, seen[i - 1].index);
            } else {
                EXPECT_LT(seen[i].index, seen[i - 1].index);
            }
        }
        // It covered ground at about the asked pace: 0.5 s at 32× is 16 s of media.
        if (slowBuildFactor == 1) {
            EXPECT_GT(std::abs(seen.back().index - seen.front().index), 150) << rate;
        }
        f.player->removeTimeObserver(token);
    }
}

TEST(Player, RatesAreClampedAndMayChangeWhilePlaying) {
    Fixture f(PlayerClip::shortGroups);
    f.player->setRate(100);
    EXPECT_EQ(f.player->rate(), Player::maximumRate);
    f.player->setRate(-100);
    EXPECT_EQ(f.player->rate(), -Player::maximumRate);
    f.player->setRate(std::nan(""));
    EXPECT_EQ(f.player->rate(), 0);
    ASSERT_EQ(seekAndWait(f.main, *f.player, MediaTime(1, 1)), std::optional<bool>(true));
    const auto started = std::chrono::steady_clock::now();
    f.player->setRate(0.5);
    f.main.loop.runFor(400ms);
    f.player->pause();
    // Half as fast as the clock, however long this busy machine took to come back from the wait.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_NEAR(toSeconds(f.player->currentTime()), 1.0 + 0.5 * elapsed.count(), 0.03);
}

// At the fastest rates the clock runs past either end between two passes of the presenter; the time
// the player reports stays within the item all the same.
TEST(Player, TimeStaysWithinTheItemAtTheFastestRates) {
    for (const double rate : {Player::maximumRate, -Player::maximumRate}) {
        Fixture f(PlayerClip::shortGroups);
        ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(rate > 0 ? 3.9 : 0.1)), std::optional<bool>(true));
        MediaTime earliest = MediaTime(4, 1), latest = MediaTime(0, 1);
        const auto token = f.player->addPeriodicTimeObserver(MediaTime(1, 600), [&](const MediaTime& time) {
            earliest = earlierOf(earliest, time);
            latest = laterOf(latest, time);
        });
        f.player->setRate(rate);
        ASSERT_TRUE(f.main.loop.runUntil(
            [&] {
                const MediaTime now = f.player->currentTime();
                earliest = earlierOf(earliest, now);
                latest = laterOf(latest, now);
                return f.player->rate() == 0;
            },
            5s))
            << rate;
        EXPECT_FALSE(isBefore(earliest, MediaTime(0, 1))) << toSeconds(earliest);
        EXPECT_FALSE(isBefore(MediaTime(4, 1), latest)) << toSeconds(latest);
        f.player->removeTimeObserver(token);
    }
}

TEST(Player, PlaybackStopsAtTheEndOfTheItem) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, secondsTime(3.8)), std::optional<bool>(true));
    std::vector<MediaTime> ticks;
    const auto token =
        f.player->addPeriodicTimeObserver(MediaTime(1, 60), [&](const MediaTime& time) { ticks.push_back(time); });
    f.player->play();
    ASSERT_TRUE(f.main.loop.runUntil([&] { return f.player->rate() == 0; }, 5s));
    f.main.loop.runFor(30ms);
    EXPECT_TRUE(isSameInstant(f.player->currentTime(), MediaTime(4, 1)));
    EXPECT_TRUE(f.main.loop.runUntil([&] { return latestIndex(*f.output) == 99; }, 5s));
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(isSameInstant(ticks.back(), MediaTime(4, 1)));
    f.player->removeTimeObserver(token);
}

TEST(Player, MovingTheObserverToASecondPlayerSilencesTheFirst) {
    MainLoop main;
    Player first(itemFor(PlayerClip::shortGroups));
    Player second(itemFor(PlayerClip::shortGroups));
    int firstTicks = 0, secondTicks = 0;
    const auto firstToken = first.addPeriodicTimeObserver(MediaTime(1, 60), [&](const MediaTime&) { ++firstTicks; });
    first.play();
    second.play();
    ASSERT_TRUE(main.loop.runUntil([&] { return firstTicks > 5; }, 10s));
    // What the transport does when a new player is attached: remove from the old, add to the new.
    first.removeTimeObserver(firstToken);
    const int ticksAtRemoval = firstTicks;
    const auto secondToken = second.addPeriodicTimeObserver(MediaTime(1, 60), [&](const MediaTime&) { ++secondTicks; });
    ASSERT_TRUE(main.loop.runUntil([&] { return secondTicks > 10; }, 10s));
    EXPECT_EQ(firstTicks, ticksAtRemoval);
    // A token removes only from the player that issued it.
    second.removeTimeObserver(firstToken);
    const int secondBefore = secondTicks;
    EXPECT_TRUE(main.loop.runUntil([&] { return secondTicks > secondBefore + 3; }, 10s));
    EXPECT_EQ(firstTicks, ticksAtRemoval);
    second.removeTimeObserver(secondToken);
}

TEST(Player, ReplacingTheItemAnnouncesItAndShowsTheNewItemsFirstFrame) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, MediaTime(2, 1)), std::optional<bool>(true));
    std::vector<std::shared_ptr<PlayerItem>> announced;
    auto connection = f.player->currentItemChanged().connect([&](const auto& item) { announced.push_back(item); });
    auto next = itemFor(PlayerClip::longGroup);
    auto output = std::make_shared<VideoOutput>();
    next->addOutput(output);
    f.player->replaceCurrentItem(next);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front(), next);
    EXPECT_EQ(f.player->currentItem(), next);
    ASSERT_TRUE(waitForFrame(f.main, *output, 0));
    EXPECT_EQ(latestIndex(*output), 0);
    EXPECT_TRUE(isSameInstant(f.player->currentTime(), MediaTime(0, 1)));
    f.player->replaceCurrentItem(next);  // the same item again: no announcement
    EXPECT_EQ(announced.size(), 1u);
    f.player->replaceCurrentItem(nullptr);
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_FALSE(f.player->currentTime().isValid());
    EXPECT_EQ(seekAndWait(f.main, *f.player, MediaTime(1, 1)), std::optional<bool>(false));
}

TEST(Player, AnItemThatCannotBeOpenedFailsWithoutStoppingThePlayer) {
    MainLoop main;
    auto item = std::make_shared<PlayerItem>(std::make_shared<MediaAsset>("/nonexistent/clip.mov"));
    auto output = std::make_shared<VideoOutput>();
    item->addOutput(output);
    Player player(item);
    EXPECT_EQ(seekAndWait(main, player, MediaTime(1, 1)), std::optional<bool>(true));
    EXPECT_EQ(item->status(), PlayerItem::Status::failed);
    EXPECT_NE(item->errorMessage().find("clip.mov"), std::string::npos);
    player.play();
    main.loop.runFor(50ms);
    EXPECT_EQ(output->deliveredFrameCount(), 0u);
}

TEST(Player, OutputsReportTheItemTimeAtAHostTime) {
    Fixture f(PlayerClip::shortGroups);
    ASSERT_EQ(seekAndWait(f.main, *f.player, MediaTime(1, 1)), std::optional<bool>(true));
    EXPECT_TRUE(isSameInstant(f.output->itemTimeNow(), MediaTime(1, 1)));
    f.player->play();
    const auto now = std::chrono::steady_clock::now();
    const double ahead = toSeconds(f.output->itemTime(now + 500ms)) - toSeconds(f.output->itemTime(now));
    EXPECT_NEAR(ahead, 0.5, 0.01);
    EXPECT_FALSE(VideoOutput().itemTimeNow().isValid());
}

}  // namespace
