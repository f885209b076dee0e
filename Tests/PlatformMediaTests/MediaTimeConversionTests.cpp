/*
 * Checks the conversion between stream timestamps and MediaTime in both directions, first with
 * tables of worked cases and then with random values against FFmpeg's rescaler. The tables cover
 * the edges: missing timestamps, unusable time bases, results beyond 64 bits and the rounding of
 * negative values. The random test takes a timestamp to a MediaTime, back to its own time base and
 * on to a second one, where only the last step may need rounding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <random>

#include "Platform/Media/MediaTimeConversion.h"

extern "C" {
#include <libavutil/mathematics.h>
}

using Platform::Core::MediaTime;
using namespace Platform::Media;

namespace {

struct ToMediaTimeCase {
    const char* name;
    std::int64_t pts;
    TimeBase timeBase;
    MediaTime expected;
};

// A timestamp is multiplied by the numerator and keeps the denominator as timescale: 3 ×
// 1001/30000 is 3003/30000. Reducing 2/4 to 1/2 first turns 7 ticks into 7/2. INT64_MAX / 2 + 1 is
// 2^62, and doubled it is one more than 64 signed bits can hold.
const ToMediaTimeCase toMediaTimeCases[] = {
    {"90 kHz clock", 90000, {1, 90000}, MediaTime(90000, 90000)},
    {"NTSC frame time base keeps exact ticks", 3, {1001, 30000}, MediaTime(3003, 30000)},
    {"time base is reduced first", 7, {2, 4}, MediaTime(7, 2)},
    {"negative timestamp", -48000, {1, 48000}, MediaTime(-48000, 48000)},
    {"largest timestamp at 1/1", INT64_MAX, {1, 1}, MediaTime(INT64_MAX, 1)},
    {"no timestamp", noTimestamp, {1, 90000}, MediaTime::invalid()},
    {"product leaves 64 bits", INT64_MAX / 2 + 1, {2, 1}, MediaTime::invalid()},
    {"zero numerator", 5, {0, 1}, MediaTime::invalid()},
    {"zero denominator", 5, {1, 0}, MediaTime::invalid()},
    {"negative time base", 5, {-1, 25}, MediaTime::invalid()},
};

// An empty expectation means that the time has no timestamp in this time base.
struct ToTimestampCase {
    const char* name;
    MediaTime time;
    TimeBase timeBase;
    TimestampRounding rounding;
    std::optional<std::int64_t> expected;
};

// 3/2 s at 1/90000 is 135000 ticks. -1/3 lies between -1 and 0, so down gives -1 and up gives 0;
// cutting off the fraction would give 0 for both. INT64_MAX seconds in half-second ticks would
// need twice the range.
const ToTimestampCase toTimestampCases[] = {
    {"exact", MediaTime(3, 2), {1, 90000}, TimestampRounding::nearest, 135000},
    {"half tick rounds away from zero", MediaTime(1, 2), {1, 1}, TimestampRounding::nearest, 1},
    {"negative half tick", MediaTime(-1, 2), {1, 1}, TimestampRounding::nearest, -1},
    {"down goes toward negative infinity", MediaTime(-1, 3), {1, 1}, TimestampRounding::down, -1},
    {"up goes toward positive infinity", MediaTime(-1, 3), {1, 1}, TimestampRounding::up, 0},
    {"up on a positive fraction", MediaTime(1, 3), {1, 1}, TimestampRounding::up, 1},
    {"NTSC frame index", MediaTime(1001, 30000), {1001, 30000}, TimestampRounding::nearest, 1},
    {"out of range", MediaTime(INT64_MAX, 1), {1, 2}, TimestampRounding::nearest, std::nullopt},
    {"invalid time", MediaTime::invalid(), {1, 1}, TimestampRounding::nearest, std::nullopt},
    {"indefinite time", MediaTime::indefinite(), {1, 1}, TimestampRounding::nearest, std::nullopt},
    {"infinite time", MediaTime::positiveInfinity(), {1, 1}, TimestampRounding::nearest, std::nullopt},
    {"unusable time base", MediaTime(1, 1), {1, 0}, TimestampRounding::nearest, std::nullopt},
};

// FFmpeg's DOWN and UP go toward negative and positive infinity, unlike its ZERO and INF modes,
// and NEAR_INF takes halves away from zero. These must match what the table above expects.
AVRounding avRounding(TimestampRounding rounding) {
    switch (rounding) {
    case TimestampRounding::nearest:
        return AV_ROUND_NEAR_INF;
    case TimestampRounding::down:
        return AV_ROUND_DOWN;
    case TimestampRounding::up:
        return AV_ROUND_UP;
    }
    return AV_ROUND_NEAR_INF;
}

}  // namespace

TEST(MediaTimeConversionTest, TimestampToMediaTimeIsExactOrInvalid) {
    for (const auto& c : toMediaTimeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mediaTimeFromTimestamp(c.pts, c.timeBase), c.expected);
    }
}

TEST(MediaTimeConversionTest, MediaTimeToTimestampRoundsAsAsked) {
    for (const auto& c : toTimestampCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timestampFromMediaTime(c.time, c.timeBase, c.rounding), c.expected);
    }
}

// Timestamps survive the way to a media time and back exactly, and rescaling between time bases
// agrees with FFmpeg's own rescaler wherever that one cannot overflow.
TEST(MediaTimeConversionTest, AgreesWithFFmpegRescaling) {
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20240611);
    const TimeBase timeBases[] = {{1, 90000}, {1001, 30000}, {1, 48000}, {1, 1000}, {1, 24}, {1, 44100}, {100, 2997}};
    // The steepest step, from 1/24 to 1/90000, multiplies by 3750, so results stay below 2^52 and
    // FFmpeg's result always fits.
    std::uniform_int_distribution<std::int64_t> pts(-(INT64_C(1) << 40), INT64_C(1) << 40);
    for (int i = 0; i < 20000; ++i) {
        const TimeBase from = timeBases[random() % std::size(timeBases)];
        const TimeBase to = timeBases[random() % std::size(timeBases)];
        // Relies on the three rounding modes having the values 0 to 2.
        const auto rounding = static_cast<TimestampRounding>(random() % 3);
        const std::int64_t timestamp = pts(random);

        const MediaTime time = mediaTimeFromTimestamp(timestamp, from);
        ASSERT_TRUE(time.isNumeric());
        // Returning to the original time base is exact, so the rounding mode must make no
        // difference.
        ASSERT_EQ(timestampFromMediaTime(time, from, rounding), timestamp);

        const std::int64_t expected = av_rescale_q_rnd(timestamp, AVRational{from.num, from.den},
                                                       AVRational{to.num, to.den}, avRounding(rounding));
        ASSERT_EQ(timestampFromMediaTime(time, to, rounding), expected)
            << timestamp << " from " << from.num << "/" << from.den << " to " << to.num << "/" << to.den;
    }
}
