#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "RenderEngine/BackgroundRenderer.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

const Uuid clip = Uuid::random();

FrameHash keyOf(const Rational& time) { return {clip, time, 1}; }

CachedFrame tinyFrame() {
    return std::make_shared<const Platform::Imaging::PixelBuffer>(16, 1, Platform::Imaging::PixelFormat::bgra8);
}

// A render callback that records each render as it begins and lets it finish only while permitted.
class Recorder {
public:
    BackgroundRenderer::RenderFrame callback() {
        return [this](const Rational& time) -> std::optional<CachedFrame> {
            std::unique_lock lock(mutex_);
            rendered_.push_back(time);
            mostAtOnce_ = std::max(mostAtOnce_, ++rendering_);
            changed_.notify_all();
            changed_.wait(lock, [&] { return !limited_ || permits_ > 0; });
            if (limited_) --permits_;
            --rendering_;
            return tinyFrame();
        };
    }
    /// Renders wait from now on until `release`.
    void hold() { set(true, 0); }
    /// Lets `count` held renders finish.
    void release(int count) { set(true, count); }
    void releaseAll() { set(false, 0); }
    /// Waits until `count` renders have begun.
    void waitForRenders(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rendered_.size() >= count; });
    }
    std::vector<Rational> rendered() const {
        std::lock_guard lock(mutex_);
        return rendered_;
    }
    int mostAtOnce() const {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

private:
    void set(bool limited, int permits) {
        {
            std::lock_guard lock(mutex_);
            limited_ = limited;
            permits_ += permits;
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Rational> rendered_;
    bool limited_ = false;
    int permits_ = 0;
    int rendering_ = 0;
    int mostAtOnce_ = 0;
};

struct Fixture {
    std::shared_ptr<FrameCache> cache = std::make_shared<FrameCache>(120);
    BackgroundRenderer renderer{cache, Rational(1, 30), 30, 10};
    Recorder recorder;

    Fixture(bool withHash = true, bool withRender = true) {
        if (withHash) renderer.setFrameHashForTime([](const Rational& time) { return keyOf(time); });
        if (withRender) renderer.setRenderFrame(recorder.callback());
    }
};

TEST(BackgroundRenderer, APassRendersTheWindowInAscendingOrderAndLeavesOutNegativeTimes) {
    struct Case {
        Rational playhead;
        std::size_t frames;
        Rational first, last;
    };
    for (const Case& c :
         {Case{Rational(1, 1), 41, Rational(2, 3), Rational(2, 1)}, Case{Rational(), 31, Rational(), Rational(1, 1)}}) {
        Fixture f;
        f.renderer.updatePlayheadPosition(c.playhead);
        f.renderer.start();
        f.renderer.waitUntilIdle();
        const std::vector<Rational> rendered = f.recorder.rendered();
        ASSERT_EQ(rendered.size(), c.frames);
        EXPECT_EQ(rendered.front(), c.first);
        EXPECT_EQ(rendered.back(), c.last);
        EXPECT_TRUE(std::is_sorted(rendered.begin(), rendered.end()));
        EXPECT_EQ(f.cache->statistics().currentEntries, static_cast<std::int64_t>(c.frames));
    }
}

TEST(BackgroundRenderer, MissingCallbacksRenderNothing) {
    {
        Fixture f(false, true);
        f.renderer.start();
        f.renderer.waitUntilIdle();
        EXPECT_TRUE(f.recorder.rendered().empty());
        EXPECT_EQ(f.cache->statistics(), CacheStatistics{}) << "without keys the cache is not even probed";
    }
    {
        Fixture f(true, false);
        f.renderer.start();
        f.renderer.waitUntilIdle();
        EXPECT_EQ(f.cache->statistics().misses, 31) << "each time of the window probed once";
        EXPECT_EQ(f.cache->statistics().currentEntries, 0);
    }
}

TEST(BackgroundRenderer, FramesTheCacheHoldsAreNotRenderedAgain) {
    Fixture f;
    f.cache->store(tinyFrame(), keyOf(Rational(1, 30)));
    f.renderer.start();
    f.renderer.waitUntilIdle();
    const std::vector<Rational> rendered = f.recorder.rendered();
    EXPECT_EQ(rendered.size(), 30u);
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), Rational(1, 30)), 0);
    EXPECT_EQ(f.cache->statistics().hits, 1);
}

TEST(BackgroundRenderer, AnEditAtAStillPlayheadDropsTheFramesNoLongerShownAndPlayingKeepsThem) {
    Fixture f;
    // The picture's "version": an edit from `editedFrom` on gives those times new keys.
    std::atomic<int> editedFrom{1000};
    f.renderer.setFrameHashForTime([&](const Rational& time) {
        const bool edited = time >= Rational(editedFrom.load(), 30);
        return FrameHash{clip, time, edited ? 2 : 1};
    });
    f.renderer.start();
    f.renderer.waitUntilIdle();
    ASSERT_EQ(f.cache->statistics().currentEntries, 31);

    // An edit from frame 20 on at the same playhead: frames 20 … 30 are rendered anew, the old ones go.
    editedFrom = 20;
    f.renderer.updatePlayheadPosition(Rational());
    f.renderer.waitUntilIdle();
    EXPECT_EQ(f.recorder.rendered().size(), 31u + 11u);
    EXPECT_EQ(f.cache->statistics().currentEntries, 31);
    EXPECT_FALSE(f.cache->contains(FrameHash{clip, Rational(20, 30), 1}));
    EXPECT_TRUE(f.cache->contains(FrameHash{clip, Rational(20, 30), 2}));
    EXPECT_EQ(f.cache->statistics().evictions, 0);

    // Playing on: the window moves; the frames played stay for playing again.
    f.renderer.updatePlayheadPosition(Rational(2, 1));
    f.renderer.waitUntilIdle();
    EXPECT_TRUE(f.cache->contains(FrameHash{clip, Rational(0, 30), 1}));
    EXPECT_EQ(f.cache->statistics().currentEntries, 31 + 41);
}

TEST(BackgroundRenderer, UpdatesWhileStoppedRecordThePlayheadForTheNextStart) {
    Fixture f;
    f.renderer.updatePlayheadPosition(Rational(5, 1));
    f.renderer.waitUntilIdle();
    EXPECT_TRUE(f.recorder.rendered().empty());
    f.renderer.start();
    f.renderer.waitUntilIdle();
    EXPECT_EQ(f.recorder.rendered().front(), Rational(5, 1) - Rational(10, 30));
}

TEST(BackgroundRenderer, OnlyAMoveOfMoreThanThreeFramesAbandonsThePassInFlight) {
    struct Case {
        Rational move;
        bool abandons;
    };
    const Rational base(1, 1);
    for (const Case& c : {Case{Rational(3, 30), false}, Case{Rational(3, 30) + Rational(1, 3000), true}}) {
        Fixture f;
        f.recorder.hold();
        f.renderer.updatePlayheadPosition(base);
        f.renderer.start();
        f.recorder.waitForRenders(1);  // the pass's first frame is being rendered
        f.renderer.updatePlayheadPosition(base + c.move);
        f.recorder.releaseAll();
        f.renderer.waitUntilIdle();
        const auto counters = f.renderer.passCounters();
        EXPECT_EQ(counters.abandoned, c.abandons ? 1u : 0u);
        EXPECT_EQ(counters.started, c.abandons ? 2u : 1u) << "a jump starts a pass at the new playhead";
        const Rational second = c.abandons ? base + c.move - Rational(10, 30) : base - Rational(9, 30);
        EXPECT_EQ(f.recorder.rendered().at(1), second);
    }
}

// The pass abandoned by a jump ends after the next one was scheduled: it must not clear the newer pass's
// handle, so that stop() still reaches the pass that renders.
TEST(BackgroundRenderer, StopReachesThePassStartedByAJump) {
    Fixture f;
    f.recorder.hold();
    f.renderer.start();
    f.recorder.waitForRenders(1);
    f.renderer.updatePlayheadPosition(Rational(10, 1));  // abandons pass 1, schedules pass 2
    f.recorder.release(1);                               // pass 1 finishes its frame and ends
    f.recorder.waitForRenders(2);                        // pass 2 renders its first frame
    f.renderer.stop();
    f.recorder.releaseAll();
    f.renderer.waitUntilIdle();
    EXPECT_EQ(f.recorder.rendered().size(), 2u) << "the stopped pass finishes only the frame it was rendering";
    EXPECT_EQ(f.renderer.passCounters().abandoned, 2u);
    f.renderer.updatePlayheadPosition(Rational(10, 1) + Rational(1, 30));
    f.renderer.waitUntilIdle();
    EXPECT_EQ(f.recorder.rendered().size(), 2u) << "stopped: a small move starts nothing";
}

// Start, stop and a playhead jumping about from two threads: passes never overlap, and the renderer ends idle.
TEST(BackgroundRenderer, StopAndRestartUnderAJumpingPlayheadNeverRunTwoPassesAtOnce) {
    auto cache = std::make_shared<FrameCache>(50, 1 << 20);
    Recorder recorder;
    {
        BackgroundRenderer renderer(cache, Rational(1, 30), 8, 2);
        renderer.setFrameHashForTime([](const Rational& time) { return keyOf(time); });
        renderer.setRenderFrame(recorder.callback());
        std::mt19937 random(30);
        // Rounds of 50 jumps against a thread starting and stopping the renderer; the wait for idle comes
        // between rounds, once that thread has ended (while it keeps starting passes, idle may never come).
        for (int round = 0; round < 8; ++round) {
            std::atomic<bool> done{false};
            std::thread switcher([&] {
                for (int i = 0; !done.load(); ++i) {
                    if (i % 2 == 0) renderer.start();
                    else renderer.stop();
                    std::this_thread::yield();
                }
            });
            for (int i = 0; i < 50; ++i) {
                const int frame = static_cast<int>(random() % 300);
                renderer.updatePlayheadPosition(Rational(frame, 30));
            }
            done = true;
            switcher.join();
            renderer.waitUntilIdle();
        }
        renderer.start();
        renderer.updatePlayheadPosition(Rational(20, 1));
        renderer.waitUntilIdle();
        const auto counters = renderer.passCounters();
        EXPECT_EQ(counters.mostAtOnce, 1u);
        EXPECT_EQ(counters.started, counters.finished + counters.abandoned);
        EXPECT_GT(counters.started, 1u);
        EXPECT_FALSE(renderer.isBusy());
    }
    EXPECT_EQ(recorder.mostAtOnce(), 1) << "two passes rendered at the same moment";
    EXPECT_LE(cache->statistics().currentEntries, 50);
}

}  // namespace
}  // namespace RenderEngine
