/*
 * Exercises two frame stores with different rules: a cache bounded by entries and bytes, and an
 * optimizer that keeps a window of frames around the playhead under a memory budget. Small helpers
 * make frames of a known byte size and keys of clip, time and effects hash, so the expected memory
 * and counters can be worked out by hand. The cache is first driven by scripts of steps from a
 * table, then tested singly for sharing of equal pixels, release of frames nobody else holds, and
 * time of last use. Looking with contains() counts as neither a lookup nor a use, so the tests can
 * check the contents without disturbing what they measure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Core/IdleReserves.h"
#include "RenderEngine/FrameCache.h"
#include "RenderEngine/FrameCacheOptimizer.h"
#include "RenderEngine/PlaybackFrameReuse.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// A frame of exactly `bytes` bytes (a multiple of 64: 16 BGRA pixels a row).
CachedFrame frameOf(std::int64_t bytes) {
    // Sixteen BGRA pixels make a 64-byte row, so 128 bytes give two rows. A size that is not a
    // multiple of 64 would be cut down and the expected sums would no longer hold.
    return std::make_shared<const Platform::Imaging::PixelBuffer>(16, static_cast<int>(bytes / 64),
                                                                  Platform::Imaging::PixelFormat::bgra8);
}

// Random identities keep the two clips distinct; the tests rely on them being different, not on
// their values.
const Uuid clipA = Uuid::random();
const Uuid clipB = Uuid::random();

// Index 30 is the time of one second. The effects hash defaults to 0, so keys that differ only in
// clip or index can be written briefly.
FrameHash key(int index, const Uuid& clip = clipA, std::int64_t effects = 0) {
    return {clip, Rational(index, 30), effects};
}

// One step of a cache script: store, hit (expecting a hit or a miss), invalidate a clip, drop the key of
// `index` together with a key never stored, or clear.
struct Step {
    // `hit` and `miss` both look a key up and differ only in the answer they expect. `bytes`
    // matters to `store` alone, and its default of 64 is a single-row frame.
    enum Kind { store, hit, miss, invalidateA, drop, clear } kind;
    int index = 0;
    std::int64_t bytes = 64;
};

// `expected` lists hits, misses, evictions and current entries in that order. `kept` only says
// which frames must be there; the entry count in `expected` is what rules out extra ones.
struct CacheCase {
    std::string name;
    std::int64_t maxEntries;
    std::int64_t maxBytes;
    std::vector<Step> steps;
    std::vector<int> kept;  // indices of clip A still cached at the end
    CacheStatistics expected;
    std::int64_t memory;
};

class FrameCacheTable : public testing::TestWithParam<CacheCase> {};

// Replays a script against a new cache and then checks contents, counters and bytes together, so a
// frame that left without its bytes being subtracted is noticed.
TEST_P(FrameCacheTable, KeepsTheMostRecentlyUsedFramesWithinItsBounds) {
    const CacheCase& c = GetParam();
    FrameCache cache(c.maxEntries, c.maxBytes);
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::store:
            cache.store(frameOf(step.bytes), key(step.index));
            break;
        case Step::hit:
            EXPECT_TRUE(cache.hit(key(step.index))) << "index " << step.index;
            break;
        case Step::miss:
            EXPECT_FALSE(cache.hit(key(step.index))) << "index " << step.index;
            break;
        case Step::invalidateA:
            cache.invalidate(clipA);
            break;
        case Step::drop:
            // The second key was never stored. Dropping it must neither fail nor change the
            // counters, while the first key goes.
            cache.drop({key(step.index), key(step.index, clipB)});
            break;
        case Step::clear:
            cache.clear();
            break;
        }
    }
    // contains() leaves the counters alone, so this check may come before the statistics are
    // compared. Using hit() here would add to the expected hits.
    for (int index : c.kept) EXPECT_TRUE(cache.contains(key(index))) << "index " << index;
    EXPECT_EQ(cache.statistics(), c.expected);
    EXPECT_EQ(cache.memoryUsage(), c.memory);
}

using S = Step;
// When key 2 is stored again into a full cache of two, the oldest frame goes before the
// replacement is noticed, leaving one frame and one eviction. With a bound of 256 bytes, 128 + 64
// + 128 = 320 is too much, so key 1 goes and 192 remain. A frame of 512 bytes is refused outright
// and evicts nothing. An entry limit of 0 acts as a limit of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCacheTable,
    testing::Values(CacheCase{"EmptyLookupIsAMiss", 3, 1 << 20, {{S::miss, 1}}, {}, {0, 1, 0, 0}, 0},
                    CacheCase{"FullCacheEvictsTheOldest",
                              2,
                              1 << 20,
                              {{S::store, 1}, {S::store, 2}, {S::store, 3}, {S::miss, 1}},
                              {2, 3},
                              {0, 1, 1, 2},
                              128},
                    CacheCase{"AHitRefreshesRecency",
                              2,
                              1 << 20,
                              {{S::store, 1}, {S::store, 2}, {S::hit, 1}, {S::store, 3}, {S::miss, 2}},
                              {1, 3},
                              {1, 1, 1, 2},
                              128},
                    CacheCase{"RestoringACachedKeyIntoAFullCacheStillEvictsTheOldestFirst",
                              2,
                              1 << 20,
                              {{S::store, 1}, {S::store, 2}, {S::store, 2}},
                              {2},
                              {0, 0, 1, 1},
                              64},
                    CacheCase{
                        "ALimitOfZeroKeepsOneFrame", 0, 1 << 20, {{S::store, 1}, {S::store, 2}}, {2}, {0, 0, 1, 1}, 64},
                    CacheCase{"BytesBoundEvictsUntilTheNewFrameFits",
                              10,
                              256,
                              {{S::store, 1, 128}, {S::store, 2, 64}, {S::store, 3, 128}},
                              {2, 3},
                              {0, 0, 1, 2},
                              192},
                    CacheCase{"AFrameLargerThanTheBoundIsNotKeptAndEvictsNothing",
                              10,
                              256,
                              {{S::store, 1, 128}, {S::store, 2, 512}},
                              {1},
                              {0, 0, 0, 1},
                              128},
                    CacheCase{"ReplacingAFrameCountsItsBytesOnce",
                              10,
                              1 << 20,
                              {{S::store, 1, 128}, {S::store, 1, 64}},
                              {1},
                              {0, 0, 0, 1},
                              64},
                    CacheCase{"InvalidationIsNotEviction",
                              10,
                              1 << 20,
                              {{S::store, 1}, {S::store, 2}, {S::invalidateA}},
                              {},
                              {0, 0, 0, 0},
                              0},
                    CacheCase{"DroppingTakesOnlyTheNamedFramesAndIsNotEviction",
                              10,
                              1 << 20,
                              {{S::store, 1, 128}, {S::store, 2}, {S::store, 3}, {S::drop, 2}, {S::miss, 2}},
                              {1, 3},
                              {0, 1, 0, 2},
                              192},
                    CacheCase{"ClearKeepsTheCounters",
                              1,
                              1 << 20,
                              {{S::store, 1}, {S::hit, 1}, {S::miss, 2}, {S::store, 2}, {S::clear}},
                              {},
                              {1, 1, 1, 0},
                              0}),
    [](const testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

// Two of the keys share clip and time but not the effects hash, so a changed effect must not find
// the old picture. Invalidating the clip ignores the hash and takes both, leaving the other clip's
// frame.
TEST(FrameCache, KeysThatDifferOnlyInTheirEffectsHashAreSeparateFrames) {
    FrameCache cache(10);
    cache.store(frameOf(64), key(1, clipA, 1));
    cache.store(frameOf(64), key(1, clipA, 2));
    cache.store(frameOf(64), key(1, clipB, 1));
    EXPECT_EQ(cache.statistics().currentEntries, 3);
    cache.invalidate(clipA);
    EXPECT_TRUE(cache.contains(key(1, clipB, 1)));
    EXPECT_EQ(cache.statistics().currentEntries, 1);
}

TEST(FrameCache, ScrubbingThroughAnHourOf4KFramesStaysWithinTheByteBound) {
    // 4K BGRA frames are 33 MB: the entry bound alone would allow 4 GB. Shapes only: a 4K frame's bytes.
    constexpr std::int64_t frameBytes = std::int64_t{3840} * 2160 * 4;
    // Room for exactly two frames, 66,355,200 bytes, far fewer than the 120 entries allowed. The
    // byte bound is therefore the one that acts.
    constexpr std::int64_t bound = 2 * frameBytes;
    FrameCache cache(120, bound);
    std::int64_t most = 0;
    // Twelve positions from 0 to 3300 seconds. The key's index is second × 30 over a rate of 30,
    // so the times are whole seconds and no two stores share a key.
    for (int second = 0; second < 3600; second += 300) {  // a scrub jumping through the hour
        cache.store(
            std::make_shared<const Platform::Imaging::PixelBuffer>(3840, 2160, Platform::Imaging::PixelFormat::bgra8),
            key(second * 30));
        // The peak is taken after each store, since a cache that went over its bound for a while
        // and came back would look right at the end.
        most = std::max(most, cache.memoryUsage());
    }
    EXPECT_LE(most, bound);
    EXPECT_EQ(cache.statistics().currentEntries, 2);
}

TEST(FrameCache, DropUnsharedKeepsTheFramesHeldOutsideTheCache) {
    // A frame on screen or queued for playing is held by the player too: the frames held here by a
    // variable stay, whether an imaging buffer or a video frame; the others go.
    FrameCache cache(10);
    // Held by this variable until the test ends, as a player would hold the frame on screen.
    const CachedFrame onScreen = frameOf(128);
    const auto video = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 4, 4);
    cache.store(onScreen, key(1));
    cache.store(frameOf(64), key(2));
    cache.store(video, key(3));
    // Another picture: a picture equal to key 3's would be kept over its pixels, which the variable holds.
    auto other = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, 4, 4);
    // The comparison is with the frame stored just before, so one changed byte is enough to give
    // this frame pixels of its own.
    other.mutableData(0)[0] = 1;
    cache.store(other, key(4));
    // Letting go of the test's own handle leaves the cache as the only holder of key 4's pixels.
    // Without this line the frame would count as held outside and stay.
    other = {};
    const std::int64_t before = cache.memoryUsage();
    // Measured rather than written as a number, because a video frame's rows may be padded and it
    // takes more than width × height × 4 bytes.
    const auto videoBytes = static_cast<std::int64_t>(cachedFrameBytes(video));
    EXPECT_EQ(cache.dropUnshared(), 64 + videoBytes) << "the buffer of key 2 and the video frame of key 4";
    // The returned figure and the drop in memory use must agree, so the bytes reported as freed
    // are the bytes no longer counted.
    EXPECT_EQ(cache.memoryUsage(), before - 64 - videoBytes);
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_FALSE(cache.contains(key(2)));
    EXPECT_TRUE(cache.contains(key(3)));
    EXPECT_FALSE(cache.contains(key(4)));
    EXPECT_EQ(cache.statistics().evictions, 0) << "dropping is not evicting";
}

// A 4 × 3 frame of `format` (rows padded to 64 bytes) whose every byte is `fill`, at `second`.
Platform::Media::VideoFrame pictureOf(std::uint8_t fill, int second = 0,
                                      Platform::Media::PixelFormat format = Platform::Media::PixelFormat::bgra8) {
    // Three rows make the halved chroma height odd to compute: planes 1 and 2 have (3 + 1) / 2 = 2
    // rows where the format halves them. Filling three there would write past the plane.
    auto frame = Platform::Media::VideoFrame::allocate(format, 4, 3);
    for (int plane = 0; plane < Platform::Media::planeCount(format); ++plane) {
        const bool halfHeight = (plane == 1 || plane == 2) && Platform::Media::hasHalfHeightChroma(format);
        // The whole stride is filled, padding included, so two pictures made alike have equal
        // bytes everywhere until a test changes one.
        std::memset(frame.mutableData(plane), fill,
                    static_cast<std::size_t>(frame.plane(plane).stride) * (halfHeight ? 2 : 3));
    }
    // The time can differ between two pictures with the same fill, which lets the tests show that
    // equal pixels are shared though the frames belong to different moments.
    frame.time = Platform::Core::MediaTime(second, 1);
    frame.duration = Platform::Core::MediaTime(1, 1);
    return frame;
}

TEST(FrameCache, AFrameEqualToTheOneStoredLastIsKeptOverItsPixels) {
    using Platform::Media::PixelFormat;
    using Platform::Media::VideoFrame;
    // `second` builds the frame stored after a picture filled with 7; `keptOnce` says whether the
    // two should end up over the same pixels. The cases differ in pixels, padding, colour
    // description, alpha handling or format.
    const struct {
        const char* name;
        std::function<VideoFrame()> second;
        bool keptOnce;
    } cases[] = {
        {"the same picture", [] { return pictureOf(7, 1); }, true},
        {"the same pixels, other padding",
         [] {
             VideoFrame frame = pictureOf(7, 1);
             // A row shows 4 × 4 = 16 bytes, so offset 16 is the first byte of padding. It must
             // not count, or equal pictures with leftover bytes in their padding would be stored
             // twice.
             frame.mutableData(0)[4 * 4] = 9;  // past the row's four pixels
             return frame;
         },
         true},
        {"its last byte differs",
         [] {
             VideoFrame frame = pictureOf(7, 1);
             // Row 2, byte 15 is the last visible byte of the picture. A comparison that stops a
             // row or a byte early would wrongly take the frames for equal.
             frame.mutableData(0)[2 * frame.plane(0).stride + 4 * 4 - 1] = 8;
             return frame;
         },
         false},
        {"another colour description",
         [] {
             VideoFrame frame = pictureOf(7, 1);
             // The bytes are equal, but a different range gives them other colours. Sharing is
             // allowed only where the description agrees too.
             frame.color.range = Platform::Media::ColorRange::full;
             return frame;
         },
         false},
        {"straight colour",
         [] {
             VideoFrame frame = pictureOf(7, 1);
             frame.premultipliedAlpha = !frame.premultipliedAlpha;
             return frame;
         },
         false},
        {"another format", [] { return pictureOf(7, 1, PixelFormat::rgba8); }, false},
    };
    for (const auto& c : cases) {
        FrameCache cache(10);
        // The two stores follow each other directly because a frame is compared with the one
        // stored last.
        cache.store(pictureOf(7, 0), key(0));
        cache.store(c.second(), key(1));
        const auto first = std::get<VideoFrame>(*cache.hit(key(0)));
        const auto second = std::get<VideoFrame>(*cache.hit(key(1)));
        // The same plane pointer means the second frame was put over the first one's pixels;
        // different pointers mean it kept its own.
        EXPECT_EQ(second.plane(0).data == first.plane(0).data, c.keptOnce) << c.name;
        EXPECT_EQ(second.time, Platform::Core::MediaTime(1, 1)) << c.name << ": the frame keeps its own time";
        // Memory use is twice one frame even where the pixels are shared. The bound therefore errs
        // towards keeping less, and removing one of two sharing frames needs no special sum.
        EXPECT_EQ(cache.memoryUsage(), 2 * static_cast<std::int64_t>(cachedFrameBytes(first)))
            << c.name << ": the bound counts each frame in full";
    }
    // Planar pictures are never taken for equal: nothing here composes them.
    FrameCache planar(10);
    // The two planar pictures have the same fill and would be shared if they were BGRA, so their
    // separate pointers come from the format alone.
    planar.store(pictureOf(7, 0, PixelFormat::yuv420p), key(0));
    planar.store(pictureOf(7, 1, PixelFormat::yuv420p), key(1));
    EXPECT_NE(std::get<VideoFrame>(*planar.hit(key(1))).plane(0).data,
              std::get<VideoFrame>(*planar.hit(key(0))).plane(0).data);
}

TEST(FrameCache, FramesKeptOverOnePixelsGoWhenNothingOutsideHoldsThem) {
    FrameCache cache(10);
    // This handle keeps the shared pixels in use from outside. The second frame is put over the
    // same pixels, so one handle protects both entries.
    auto onScreen = pictureOf(7, 0);
    cache.store(onScreen, key(0));
    cache.store(pictureOf(7, 1), key(1));
    EXPECT_EQ(cache.dropUnshared(), 0) << "the pixels of both are on screen";
    EXPECT_TRUE(cache.contains(key(0)) && cache.contains(key(1)));
    // From here on the pixels are held by the two cache entries and nothing else.
    onScreen = {};
    // Read before dropping, since the call empties the cache and the sum would be gone.
    const std::int64_t both = cache.memoryUsage();
    // Two entries over the same pixels look like two holders. A check that treats any second
    // holder as an outside one would keep both for good, so holders inside the cache have to be
    // told apart from those outside.
    EXPECT_EQ(cache.dropUnshared(), both) << "holding each other's pixels is not being held";
    EXPECT_EQ(cache.statistics().currentEntries, 0);
}

TEST(FrameCache, LastUseFollowsStoresAndHitsButNotLooks) {
    FrameCache cache(10);
    // Each step starts once the clock has moved past the previous use, so an unchanged time means untouched.
    const auto afterTheClockMoves = [](std::chrono::steady_clock::time_point since) {
        // Waits until the clock reads later than `since`. Two readings may be equal on a coarse
        // clock, and then a real use could not be told from none.
        while (std::chrono::steady_clock::now() <= since) {
        }
    };
    // A cache that was never used still gives a time, the starting point for the first comparison.
    const auto made = cache.lastUse();
    afterTheClockMoves(made);
    cache.store(frameOf(64), key(1));
    const auto stored = cache.lastUse();
    EXPECT_GT(stored, made);
    afterTheClockMoves(stored);
    // The clock has already moved on, so if a look did count as a use, the time compared next
    // would be later.
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_EQ(cache.lastUse(), stored) << "a look is no use";
    EXPECT_TRUE(cache.hit(key(1)));
    EXPECT_GT(cache.lastUse(), stored);
}

TEST(RecentPlaybackFrames, AnIdleSweepKeepsOnlyTheFramesStillHeldAndNotWhileInUse) {
    // The cache answers to the shared idle reserves without the test registering it, which is why
    // the sweeps below reach it.
    const auto recent = makeRecentPlaybackFrames();
    const CachedFrame onScreen = frameOf(64);
    recent->store(onScreen, key(1));
    recent->store(frameOf(64), key(2));
    auto& reserves = Platform::Core::IdleReserves::shared();
    // The cutoff equals the last use, so the cache has not been idle since before it and keeps
    // even the frame nobody else holds. It also marks the boundary: a use at the cutoff itself
    // still protects.
    reserves.sweep(recent->lastUse());  // used since: nothing goes
    EXPECT_TRUE(recent->contains(key(2)));
    // A cutoff an hour ahead makes the cache look long idle without waiting. Even then only frames
    // without an outside holder go, so key 1 stays and key 2 does not.
    reserves.sweep(std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(recent->contains(key(1))) << "the frame on screen stays for the picture after an edit";
    EXPECT_FALSE(recent->contains(key(2)));
}

// The bound is an eighth of the physical memory, held between 384 MiB and 1 GiB: 6 GiB gives 768
// MiB, 1 GiB would give 128 MiB and is raised, 256 GiB is cut to 1 GiB. A size of zero or below
// falls back to the default.
TEST(FrameCache, TheDefaultByteBoundFollowsTheMachinesMemory) {
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    // 3 GiB and 8 GiB sit exactly where the limits begin to act, and the largest 64-bit value
    // shows that the calculation does not overflow.
    const struct {
        std::int64_t physical;
        std::int64_t bound;
    } cases[] = {{0, FrameCache::defaultMaxBytes},
                 {-1, FrameCache::defaultMaxBytes},
                 {1 * GiB, 384 * MiB},
                 {3 * GiB, 384 * MiB},
                 {4 * GiB, 512 * MiB},
                 {6 * GiB, 768 * MiB},
                 {8 * GiB, GiB},
                 {256 * GiB, GiB},
                 {INT64_MAX, GiB}};
    for (const auto& c : cases) EXPECT_EQ(FrameCache::defaultMaxBytesFor(c.physical), c.bound) << c.physical;
}

TEST(CacheStatistics, HitRateIsZeroBeforeAnyLookup) {
    // With no lookups the rate would be 0 divided by 0; it is defined as 0 instead.
    EXPECT_EQ(CacheStatistics{}.hitRate(), 0.0);
    // Three hits and one miss: 3 / (3 + 1) = 0.75.
    EXPECT_DOUBLE_EQ((CacheStatistics{3, 1, 0, 0}.hitRate()), 0.75);
}

// --- The memory-bounded optimizer --------------------------------------------------------------------------

FrameCacheOptimizer::Configuration budget(std::int64_t bytes, double threshold, std::int64_t ahead = 30,
                                          std::int64_t behind = 10) {
    // Filled by position: bytes, frames ahead, frames behind, frame duration, threshold. At 1/30 s
    // a frame, the defaults reach one second ahead and a third of a second back.
    return {bytes, ahead, behind, Rational(1, 30), threshold};
}

// The effects hash of 7 keeps these keys apart from those of key(), which default to 0. The
// optimizer calls this for the times in its window, so the frames stored under it are the ones it
// looks for.
FrameHash windowKey(const Rational& time) { return {clipA, time, 7}; }

// A budget of 1000 at a threshold of 0.5 leaves 500 bytes. Three frames of 200 would make 600, so
// the first goes and 400 remain. A frame of 1200 pushes out both others and is still not kept,
// unlike in FrameCache, where too large a frame evicts nothing.
TEST(FrameCacheOptimizer, StoresEvictTheOldestUntilTheFrameFitsUnderTheThreshold) {
    struct Case {
        std::string name;
        std::vector<std::pair<int, std::int64_t>> stores;  // index, bytes
        std::int64_t entries, memory, evictions;
    };
    const std::vector<Case> cases{
        {"ThirdFrameEvictsTheFirst", {{1, 200}, {2, 200}, {3, 200}}, 2, 400, 1},
        {"TooLargeForTheBudgetIsNotKeptButEvicts", {{1, 200}, {2, 200}, {3, 1200}}, 0, 0, 2},
        {"ReplacingKeepsTheSumOfCurrentEstimates", {{1, 200}, {1, 100}}, 1, 100, 0},
    };
    for (const Case& c : cases) {
        FrameCacheOptimizer optimizer(budget(1000, 0.5));
        // The size passed along is what counts, not the frame's own 64 bytes, so the test can
        // claim sizes without allocating them.
        for (const auto& [index, bytes] : c.stores) optimizer.store(frameOf(64), key(index), bytes);
        EXPECT_EQ(optimizer.entryCount(), c.entries) << c.name;
        EXPECT_EQ(optimizer.memoryUsage(), c.memory) << c.name;
        EXPECT_EQ(optimizer.statistics().evictions, c.evictions) << c.name;
    }
}

TEST(FrameCacheOptimizer, PrewarmListsTheMissingFramesOfTheWindowInOrder) {
    FrameCacheOptimizer optimizer(budget(1 << 30, 1.0));
    // Counts how often a hash is requested, which shows how many times the window covers even when
    // nothing is missing.
    int asked = 0;
    const auto hashForTime = [&](const Rational& time) {
        ++asked;
        return windowKey(time);
    };
    // The playhead frame and the 30 after it make 31, from 0 to 30/30. The 10 frames behind would
    // lie before zero and are never asked about.
    const std::vector<FrameHash> missing = optimizer.prewarmHashes(Rational(), hashForTime);
    EXPECT_EQ(asked, 31) << "negative times are left out at playhead 0";
    ASSERT_EQ(missing.size(), 31u);
    EXPECT_EQ(missing.front().sourceTime, Rational());
    EXPECT_EQ(missing.back().sourceTime, Rational(1, 1));
    // Storing the frames that were listed fills the window, so a second call at the same playhead
    // finds nothing left to make.
    for (const FrameHash& each : missing) optimizer.store(frameOf(64), each, 64);
    EXPECT_TRUE(optimizer.prewarmHashes(Rational(), hashForTime).empty());
    EXPECT_EQ(optimizer.statistics().hits + optimizer.statistics().misses, 0) << "the window counts nothing";
}

TEST(FrameCacheOptimizer, EvictDistantAndInvalidateCountAsEvictions) {
    // Two frames ahead and none behind, so the window is three frames wide. The large budget and a
    // threshold of 1.0 keep memory from evicting anything and spoiling the counts.
    FrameCacheOptimizer optimizer(budget(1 << 30, 1.0, 2, 0));
    for (int i = 0; i < 6; ++i) optimizer.store(frameOf(64), windowKey(Rational(i, 30)), 64);
    // Of the frames at 0 to 5/30, those at 0, 4/30 and 5/30 fall outside and go, which gives three
    // evictions and leaves 3 × 64 = 192 bytes.
    optimizer.evictDistant(Rational(1, 30), windowKey);  // keeps 1/30 … 3/30
    EXPECT_EQ(optimizer.entryCount(), 3);
    EXPECT_EQ(optimizer.memoryUsage(), 192);
    EXPECT_EQ(optimizer.statistics().evictions, 3);
    optimizer.store(frameOf(64), key(99, clipB), 64);
    // Takes the three frames left of clip A and raises the count from 3 to 6; the frame of the
    // other clip stays. Here invalidation counts as eviction, whereas FrameCache leaves its
    // counter alone.
    optimizer.invalidate(clipA);
    EXPECT_EQ(optimizer.statistics().evictions, 6);
    EXPECT_EQ(optimizer.entryCount(), 1);
}

}  // namespace
}  // namespace RenderEngine
