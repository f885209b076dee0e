/*
 * Tests time ranges in two ways, against a brute-force model and against tables of edge cases. In
 * the model, pointsOf() samples a range through contains() into a bitset, and overlap,
 * intersection and union must then agree with plain set operations on those bits. The random
 * ranges are valid and never empty, so zero, negative and invalid durations are left to the
 * tables. The last test fixes the JSON form and the documents that decoding must refuse.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "CoreMediaPlus/TimeRange.h"

using CoreMediaPlus::Rational;
using CoreMediaPlus::TimeRange;
namespace Json = Platform::Core::Json;

namespace {

Rational r(std::int64_t n, std::int64_t d = 1) { return Rational(n, d); }
TimeRange range(Rational start, Rational duration) { return TimeRange(start, duration); }

// The point-set oracle samples quarter steps over [-8, 12); ranges start and end on half steps, so a
// non-empty range is determined by its sampled points.
constexpr int gridStart = -32;  // in quarters
// The last index, 79, lies at (-32 + 79) / 4 = 11.75. The latest end a random range can have is
// 5.5 + 5 = 10.5, so the points around both ends of every range are sampled.
constexpr int gridSize = 80;
using PointSet = std::bitset<gridSize>;

Rational gridPoint(int index) { return Rational(gridStart + index, 4); }

PointSet pointsOf(const TimeRange& range) {
    PointSet points;
    for (int i = 0; i < gridSize; ++i)
        if (range.contains(gridPoint(i))) points.set(i);
    return points;
}

/// Points between the lowest and highest member, inclusive: what a covering range must hold.
PointSet hull(const PointSet& points) {
    PointSet result;
    // -1 means no member was found. The copying loop tests first >= 0 because, for an empty set, i
    // and last would both be -1 and set() would be called with an index out of range.
    int first = -1, last = -1;
    for (int i = 0; i < gridSize; ++i)
        if (points[i]) {
            if (first < 0) first = i;
            last = i;
        }
    for (int i = first; first >= 0 && i <= last; ++i) result.set(i);
    return result;
}

/// A non-empty range on half steps inside the sampled grid: start in [-6, 5.5], duration in [0.5, 5].
TimeRange randomRange(std::mt19937& random) {
    // The cast comes before the subtraction because the generator returns an unsigned number: 3 -
    // 12 would wrap around instead of giving -9. The result runs from -12 to 11 half steps.
    const int startHalves = static_cast<int>(random() % 24) - 12;
    const int durationHalves = 1 + static_cast<int>(random() % 10);
    return TimeRange(Rational(startHalves, 2), Rational(durationHalves, 2));
}

}  // namespace

// The set reading of a range: contains is membership, overlaps is a shared point, the intersection
// is exactly the shared points, and the union is the smallest interval covering both.
TEST(TimeRangeTest, AgreesWithPointSets) {
    // The fixed seed draws the same 20000 pairs on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const TimeRange a = randomRange(random);
        const TimeRange b = randomRange(random);
        SCOPED_TRACE(testing::Message() << a << " and " << b);
        const PointSet pa = pointsOf(a);
        const PointSet pb = pointsOf(b);
        // Even the shortest range, half a unit, covers two quarter points. An empty set here would
        // mean the sampling is broken and the comparisons below prove little.
        ASSERT_TRUE(pa.any());

        // Membership by direct comparison, independent of contains().
        for (int q = 0; q < gridSize; ++q) {
            const Rational t = gridPoint(q);
            ASSERT_EQ(pa[q], a.start() <= t && t < a.start() + a.duration()) << t;
        }

        const PointSet common = pa & pb;
        ASSERT_EQ(a.overlaps(b), common.any());
        ASSERT_EQ(b.overlaps(a), common.any());

        const std::optional<TimeRange> intersection = a.intersection(b);
        ASSERT_EQ(intersection.has_value(), common.any());
        if (intersection) {
            ASSERT_EQ(pointsOf(*intersection), common);
            ASSERT_EQ(b.intersection(a), intersection);
        }

        // Two ranges with a gap between them still give a single range, so the reference is the
        // hull of both sets and not pa | pb.
        const TimeRange covering = a.unionWith(b);
        ASSERT_EQ(pointsOf(covering), hull(pa | pb));
        ASSERT_EQ(b.unionWith(a), covering);
    }
}

TEST(TimeRangeTest, Membership) {
    struct Case {
        TimeRange range;
        Rational time;
        bool expected;
    };
    const TimeRange tenSeconds = range(r(0), r(10));
    // The start belongs to the range and the end does not. Start 5 with duration -2 ends at 3 and
    // contains nothing, not even 4, which lies between the two. An invalid time is in no range.
    const Case cases[] = {
        {tenSeconds, r(0), true},
        {tenSeconds, r(9999, 1000), true},
        {tenSeconds, r(10), false},
        {tenSeconds, r(-1, 1000), false},
        {range(r(5), r(0)), r(5), false},
        {range(r(5), r(-2)), r(4), false},
        {tenSeconds, Rational::invalid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " contains " << c.time);
        EXPECT_EQ(c.range.contains(c.time), c.expected);
    }
}

TEST(TimeRangeTest, OverlapIntersectionAndUnionEdges) {
    struct Case {
        const char* name;
        TimeRange a, b;
        bool overlaps;
        std::optional<TimeRange> intersection;
    };
    const TimeRange tenSeconds = range(r(0), r(10));
    // Overlap and intersection can disagree. A zero-length range at 5 overlaps 0 to 10, but the
    // shared stretch from 5 to 5 is empty, so no intersection is returned. In the fractional case
    // the first range ends at 1/3 + 1/2 = 5/6, which leaves 5/6 - 1/2 = 1/3.
    const Case cases[] = {
        {"touching ranges", range(r(0), r(5)), range(r(5), r(5)), false, std::nullopt},
        {"sharing one second", range(r(0), r(5)), range(r(4), r(6)), true, range(r(4), r(1))},
        {"zero length inside", range(r(5), r(0)), tenSeconds, true, std::nullopt},
        {"zero length at the start", range(r(0), r(0)), tenSeconds, false, std::nullopt},
        {"fractional", range(r(1, 3), r(1, 2)), range(r(1, 2), r(1)), true, range(r(1, 2), r(1, 3))},
        // An invalid end is never earlier than a valid one, so the valid end bounds the intersection.
        {"invalid end", tenSeconds, range(r(2), Rational::invalid()), false, range(r(2), r(8))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
    }

    // The gap from 1 to 5 becomes part of the union, whichever range comes first.
    EXPECT_EQ(range(r(0), r(1)).unionWith(range(r(5), r(1))), range(r(0), r(6)));
    EXPECT_EQ(range(r(5), r(1)).unionWith(range(r(0), r(1))), range(r(0), r(6)));
    const TimeRange some = range(r(1, 2), r(3, 2));
    EXPECT_EQ(some.unionWith(some), some);
    EXPECT_EQ(some.end(), r(2));
    EXPECT_EQ(TimeRange::zero(), range(Rational::zero(), Rational::zero()));
}

TEST(TimeRangeTest, FromStartEnd) {
    // The duration is end minus start with no reordering or clamping: 2 - 1/2 = 3/2, and swapped
    // ends give -3/2. An invalid time on either side makes the duration invalid.
    EXPECT_EQ(TimeRange::fromStartEnd(r(1, 2), r(2)), range(r(1, 2), r(3, 2)));
    EXPECT_EQ(TimeRange::fromStartEnd(r(2), r(1, 2)).duration(), r(-3, 2));
    EXPECT_FALSE(TimeRange::fromStartEnd(Rational::invalid(), r(2)).duration().isValid());
    EXPECT_FALSE(TimeRange::fromStartEnd(r(2), Rational::invalid()).duration().isValid());
}

TEST(TimeRangeTest, JsonForm) {
    EXPECT_EQ(Json::writeCompact(range(r(1, 2), r(3, 2)).toJson()), R"({"duration":[3,2],"start":[1,2]})");

    struct Case {
        const char* text;
        std::optional<TimeRange> expected;  // nothing: decoding fails
    };
    // [2,4] compares equal to 1/2 once decoded. [1,0] is accepted and becomes an invalid duration,
    // so a successful decode does not prove that the range is valid.
    const Case cases[] = {
        {R"({"start":[1,2],"duration":[3,2]})", range(r(1, 2), r(3, 2))},
        {R"({"start":[2,4],"duration":[1,1]})", range(r(1, 2), r(1))},
        {R"({"start":[0,1],"duration":[1,0],"name":"x"})", range(r(0), Rational::invalid())},
        {R"({"start":[2,4]})", std::nullopt},
        {R"({"duration":[1,1]})", std::nullopt},
        {R"({"start":[2],"duration":[1,1]})", std::nullopt},
        {R"({"start":"1/2","duration":[1,1]})", std::nullopt},
        {R"([[1,2],[3,2]])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected) {
            EXPECT_EQ(TimeRange::fromJson(Json::parse(c.text)), *c.expected);
        } else {
            EXPECT_THROW(TimeRange::fromJson(Json::parse(c.text)), Json::DecodeError);
        }
    }
}
