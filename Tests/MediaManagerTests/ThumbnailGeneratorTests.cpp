// Thumbnails: exact frames fitted into the asked size, the cache in front of the extraction, merged
// concurrent requests, and strips spaced evenly over the file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include "MediaManager/ThumbnailGenerator.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace MediaManager;
using CoreMediaPlus::Rational;
using CoreMediaPlus::Size2D;
using Platform::Core::syncWait;
using Platform::Media::Image;
using Platform::Media::MediaError;
using namespace TestSupport;

// An extractor that records what it is asked for and hands out small blank images.
struct RecordingExtractor {
    // Guards both vectors, because the extractor may be called on another thread. The tests read
    // the vectors directly only after syncWait has returned.
    std::mutex mutex;
    std::vector<Rational> times;
    std::vector<std::pair<int, int>> sizes;

    ThumbnailGenerator::FrameExtractor function() {
        // The returned function keeps a pointer to this recorder, so the recorder has to outlive
        // the generator that holds the function. The tests ensure this by declaring the recorder
        // first.
        return [this](const std::filesystem::path&, const Rational& time, int width, int height) {
            std::lock_guard lock(mutex);
            times.push_back(time);
            sizes.emplace_back(width, height);
            // The image is 4 by 4 whatever was asked for, so tests using this recorder check the
            // requests and not the picture sizes.
            return Image(4, 4);
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return times.size();
    }
};

// Waits (bounded) for a condition another thread makes true.
bool eventually(const std::function<bool()>& condition) {
    // Polls every 5 ms up to 2000 times, about ten seconds at most. The condition is evaluated
    // once more at the end, so running out of time gives false instead of hanging the test.
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(ThumbnailGenerator, SecondRequestIsServedFromTheCache) {
    RecordingExtractor extractor;
    ThumbnailGenerator generator(extractor.function());
    const auto first = syncWait(generator.generateThumbnail("/m/a.mov", Rational(5, 2), {160, 90}));
    // The same key as the first request: 10/4 equals 5/2, and 160.5 by 90.5 is cut to 160 by 90.
    const auto second = syncWait(generator.generateThumbnail("/m/a.mov", Rational(10, 4), {160.5, 90.5}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(extractor.count(), 1u);
    EXPECT_EQ(extractor.sizes[0], std::make_pair(160, 90));
    // Another size is another key, so the same frame is extracted again instead of being scaled
    // from the cached image.
    syncWait(generator.generateThumbnail("/m/a.mov", Rational(5, 2), {80, 45}));
    EXPECT_EQ(extractor.count(), 2u);
    generator.clearCache();
    syncWait(generator.generateThumbnail("/m/a.mov", Rational(5, 2), {160, 90}));
    EXPECT_EQ(extractor.count(), 3u);
}

TEST(ThumbnailGenerator, ConcurrentRequestsForOneThumbnailExtractOnce) {
    std::atomic<int> extractions{0};
    std::promise<void> release;
    // The extraction blocks on this future until the test releases it, which holds the first
    // request open long enough for a second one to join. It is shared so that more than one call
    // could wait on it.
    std::shared_future<void> released = release.get_future().share();
    ThumbnailGenerator generator([&](const std::filesystem::path&, const Rational&, int, int) {
        ++extractions;
        released.wait();
        return Image(4, 4);
    });
    ThumbnailGenerator::ImagePtr first, second;
    std::thread leader([&] { first = syncWait(generator.generateThumbnail("/m/a.mov", Rational(1, 1), {160, 90})); });
    // The follower may start only once the leader is inside the extraction; otherwise either
    // thread could become the one that extracts.
    ASSERT_TRUE(eventually([&] { return extractions == 1; }));
    std::thread follower([&] {
        second = syncWait(generator.generateThumbnail("/m/a.mov", Rational(1, 1), {160, 90}));
    });
    // The outcome is kept and checked after the joins, so the extraction is released and both
    // threads are joined whether or not the follower was seen waiting.
    const bool waited = eventually([&] { return generator.waitingRequestCount() == 1; });
    release.set_value();
    leader.join();
    follower.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(extractions, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

TEST(ThumbnailGenerator, AFailedExtractionReachesEveryWaiterAndCachesNothing) {
    std::atomic<int> extractions{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ThumbnailGenerator generator([&](const std::filesystem::path& url, const Rational&, int, int) -> Image {
        ++extractions;
        // The failure is held back until the release, so that the second request can be waiting
        // when it is thrown.
        released.wait();
        throw MediaError(MediaError::Kind::noFrameAtTime, "no frame", url);
    });
    std::atomic<int> failures{0};
    auto request = [&] {
        try {
            syncWait(generator.generateThumbnail("/m/a.mov", Rational(1, 1), {160, 90}));
        } catch (const MediaError& error) {
            // Only the original kind of error counts, so a waiter that received some other media
            // error would leave the total below two.
            if (error.kind() == MediaError::Kind::noFrameAtTime) ++failures;
        }
    };
    std::thread leader(request);
    ASSERT_TRUE(eventually([&] { return extractions == 1; }));
    std::thread follower(request);
    // The result is not needed: a follower that arrived late would find nothing cached, run its
    // own failing extraction and still add one failure.
    eventually([&] { return generator.waitingRequestCount() == 1; });
    release.set_value();
    leader.join();
    follower.join();
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(generator.cache().count(), 0u);
}

TEST(ThumbnailGenerator, StripTimesAreEvenlySpacedFromZero) {
    TempDir dir;
    auto tenSeconds = makeIndexedVideo(
        dir / "ten.mp4", {.width = 64, .height = 36, .frameRate = "10", .seconds = 10.0, .drawIndex = false});
    RecordingExtractor extractor;
    ThumbnailGenerator generator(extractor.function());
    // Ten seconds in four parts gives a step of 5/2 seconds. Each frame is taken at the start of
    // its part, so the last is at 15/2 and none is asked for at the very end.
    const auto strip = syncWait(generator.generateThumbnailStrip(tenSeconds, 4, {160, 90}));
    EXPECT_EQ(strip.size(), 4u);
    EXPECT_EQ(extractor.times,
              (std::vector<Rational>{Rational(0, 1), Rational(5, 2), Rational(5, 1), Rational(15, 2)}));
    // A strip frame answers a later single request for the same time and size.
    syncWait(generator.generateThumbnail(tenSeconds, Rational(5, 2), {160, 90}));
    EXPECT_EQ(extractor.count(), 4u);

    EXPECT_TRUE(syncWait(generator.generateThumbnailStrip(tenSeconds, 0, {160, 90})).empty());
    // A strip of zero frames is empty, but the file is still opened for its duration, so a missing
    // one throws even then.
    EXPECT_THROW(syncWait(generator.generateThumbnailStrip(dir / "missing.mp4", 0, {160, 90})), MediaError);
    // The step is rounded once to the duration's timescale and then multiplied: 1001/3 = 333.67
    // becomes 334, and the third time is 2 × 334 = 668. Rounding each time separately would give
    // 667.
    EXPECT_EQ(ThumbnailGenerator::stripTimes(Platform::Core::MediaTime(1001, 30000), 3),
              (std::vector<Rational>{Rational(0, 1), Rational(334, 30000), Rational(668, 30000)}));
}

TEST(ThumbnailGenerator, StripLeavesOutTimesWithoutAFrame) {
    TempDir dir;
    // Five seconds of picture under ten seconds of sound: the strip over ten seconds finds no frame at 5 and 7.5.
    auto movie = makeIndexedVideo(
        dir / "short-picture.mov",
        {.width = 64, .height = 48, .frameRate = "25", .seconds = 5.0, .withAudio = true, .audioSeconds = 10.0});
    // No extractor is passed, so real frames are decoded here.
    ThumbnailGenerator generator;
    std::vector<std::int64_t> reported;
    const auto strip = syncWait(generator.generateThumbnailStripProgressively(
        movie, 4, {32, 32}, [&](std::int64_t index, const ThumbnailGenerator::ImagePtr& image) {
            reported.push_back(index);
            // The picture keeps its shape inside the asked box: 64 by 48 into 32 by 32 is scaled
            // by one half, to 32 by 24.
            EXPECT_EQ(image->width, 32);
            EXPECT_EQ(image->height, 24);
        }));
    // The times are 0, 2.5, 5 and 7.5 seconds. The two without a picture are dropped from the
    // result and never reported, and they do not make the strip fail.
    EXPECT_EQ(strip.size(), 2u);
    EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 1}));
}

TEST(ThumbnailGenerator, FitsFramesIntoTheAskedSize) {
    TempDir dir;
    auto hd = makeIndexedVideo(dir / "hd.mp4",
                               {.width = 1920, .height = 1080, .frameRate = "30", .seconds = 0.2, .drawIndex = false});
    auto portrait =
        makeIndexedVideo(dir / "portrait.mp4", {.width = 320, .height = 180, .seconds = 0.4, .rotation = 90});
    ThumbnailGenerator generator;
    const auto small = syncWait(generator.generateThumbnail(hd, Rational(1, 10), {160, 90}));
    EXPECT_EQ(std::make_pair(small->width, small->height), std::make_pair(160, 90));
    // The quarter turn is applied before fitting: 320 by 180 stands upright as 180 by 320, and
    // halving that to fit 160 by 160 gives 90 by 160.
    const auto upright = syncWait(generator.generateThumbnail(portrait, Rational(0, 1), {160, 160}));
    EXPECT_EQ(std::make_pair(upright->width, upright->height), std::make_pair(90, 160));
    EXPECT_THROW(syncWait(generator.generateThumbnail(dir / "missing.mp4", Rational(0, 1), {160, 90})), MediaError);
    // One entry for each of the two successful requests; the missing file added none.
    EXPECT_EQ(generator.cache().count(), 2u);
}

TEST(ThumbnailGenerator, RefusesRequestsItCannotMeaningfullyServe) {
    RecordingExtractor extractor;
    ThumbnailGenerator generator(extractor.function());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first three sizes cannot become cache keys. The negative one could, so the generator has
    // to refuse it by a check of its own.
    for (const Size2D size :
         {Size2D{nan, 90}, Size2D{160, std::numeric_limits<double>::infinity()}, Size2D{1e300, 90}, Size2D{-160, 90}})
        EXPECT_THROW(syncWait(generator.generateThumbnail("/m/a.mov", Rational(1, 1), size)), std::invalid_argument);
    // A missing file gives a MediaError, so std::invalid_argument shows that the count is checked
    // before the file is touched.
    EXPECT_THROW(syncWait(generator.generateThumbnailStrip("/m/a.mov", -1, {160, 90})), std::invalid_argument);
    EXPECT_EQ(extractor.count(), 0u);
}

}  // namespace
