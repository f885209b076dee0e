// clipsOnTrack, clipAt and recalculateDuration against brute force over the whole store, on random
// timelines that keep changing under the queries (clips moved, retimed, retracked, replaced, removed).

#include "TestEdits.h"
#include "TimelineKit/TimeOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace TimelineKit;
using namespace TimelineKitTesting;

namespace {

// Orders by start and falls back to the id when neither start comes before the other. Ids are
// unique within the store, so two different clips never tie and std::sort, which is not stable,
// has just one possible result to compare with.
bool byStartThenID(const std::shared_ptr<ClipModel>& a, const std::shared_ptr<ClipModel>& b) {
    if (timeOrderedBefore(a->startTime(), b->startTime())) return true;
    if (timeOrderedBefore(b->startTime(), a->startTime())) return false;
    return a->id() < b->id();
}

// Scans the whole store and sorts from scratch, using nothing of the track index it is compared
// with.
std::vector<std::shared_ptr<ClipModel>> bruteClipsOnTrack(const TimelineModel& t, const Uuid& track) {
    std::vector<std::shared_ptr<ClipModel>> result;
    for (const auto& [id, clip] : t.allClips())
        if (clip->trackID() == track) result.push_back(clip);
    std::sort(result.begin(), result.end(), byStartThenID);
    return result;
}

// Of the clips that contain the time, the one first in start-then-id order wins, so an earlier
// clip hides a later one that overlaps it.
std::shared_ptr<ClipModel> bruteClipAt(const TimelineModel& t, const Rational& time, const Uuid& track) {
    std::shared_ptr<ClipModel> best;
    for (const auto& [id, clip] : t.allClips()) {
        if (clip->trackID() != track) continue;
        // The end is left out, and the length is the source range without regard to speed. A clip
        // of zero or negative length has its end at or before its start, so no time passes both
        // tests.
        if (!(clip->startTime() <= time && time < clip->startTime() + (clip->sourceOut() - clip->sourceIn()))) continue;
        if (!best || byStartThenID(clip, best)) best = clip;
    }
    return best;
}

// Starting from zero means that clips ending before zero cannot pull the result below it.
Rational bruteDuration(const TimelineModel& t) {
    Rational latest = Rational::zero();
    for (const auto& [id, clip] : t.allClips()) latest = std::max(latest, clip->endTime());
    return latest;
}

// Source of random times, lengths and tracks. The fixed seed repeats the numbers drawn, but the
// ids come from Uuid::random, so which clip wins a tie on equal starts can differ between runs.
class RandomTimeline {
public:
    explicit RandomTimeline(unsigned seed) : random_(seed) {
        for (int i = 0; i < 8; ++i) tracks.push_back(Uuid::random());
    }

    // Numerators from -50 to 4000 over mixed denominators give times before zero as well as
    // fractions that do not share a grid, such as 1/3 and 1/24.
    Rational time() { return Rational(std::uniform_int_distribution<std::int64_t>(-50, 4000)(random_), denominator()); }
    Rational length() {
        // Mostly positive, sometimes empty or negative, so the odd clips are covered too.
        return Rational(std::uniform_int_distribution<std::int64_t>(-5, 120)(random_), denominator());
    }
    std::int64_t denominator() { return std::array<std::int64_t, 4>{1, 2, 3, 24}[pick(4)]; }
    const Uuid& track() { return tracks[pick(tracks.size())]; }
    // Needs n of at least 1: the range is inclusive, and n - 1 would wrap around for 0. Callers
    // that pick from the store rely on it holding a clip.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // There are 800 possible starts, from 0 to 3995. With 10000 clips on 8 tracks, some track gets
    // at least 1250 of them, so equal starts are certain.
    std::shared_ptr<ClipModel> addClip(TimelineModel& t) {
        // Starts on a coarse grid so that equal starts (ties broken by id) are common.
        const Rational start(static_cast<std::int64_t>(pick(800)) * 5, 1);
        return addTestClip(t, track(), start, length());
    }

    std::vector<Uuid> tracks;

private:
    std::mt19937 random_;
};

// Compares every track's order first, then clipAt at sampled times. The store must not be empty
// once probes reaches 4, because clips are then picked from it. ASSERT_EQ stops this helper at the
// first mismatch but not the calling test.
void expectAgreement(const TimelineModel& t, RandomTimeline& r, int probes) {
    for (const auto& track : r.tracks) {
        const auto expected = bruteClipsOnTrack(t, track);
        ASSERT_EQ(t.clipsOnTrack(track), expected);
    }
    std::vector<Rational> times;
    for (int i = 0; i < probes; ++i) times.push_back(r.time());
    // Each pick adds two times, so 1000 probes become 1000 random times plus 500 edges from 250
    // clips.
    for (int i = 0; i < probes / 4; ++i) {
        // Exact clip edges, where the half-open rule matters.
        auto it = std::next(t.allClips().begin(), static_cast<std::ptrdiff_t>(r.pick(t.allClips().size())));
        times.push_back(it->second->startTime());
        times.push_back(it->second->endTime());
    }
    for (const auto& time : times) {
        // The track is drawn independently of the time, so an edge is often tried on a track other
        // than its own clip's.
        const Uuid& track = r.track();
        ASSERT_EQ(t.clipAt(time, track), bruteClipAt(t, time, track)) << "at " << time;
    }
}

}  // namespace

TEST(TimelineQueries, AgreeWithBruteForceOnRandomTimelines) {
    RandomTimeline r(20240611);
    const auto timeline = TimelineModel::create();
    for (int i = 0; i < 10000; ++i) r.addClip(*timeline);
    timeline->recalculateDuration();
    EXPECT_EQ(timeline->duration(), bruteDuration(*timeline));
    expectAgreement(*timeline, r, 1000);

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 400; ++i) {
            // Binds references into the map, so `id` and `clip` are valid just as long as this
            // entry stays in the store.
            const auto& [id, clip] = *std::next(timeline->allClips().begin(),
                                                static_cast<std::ptrdiff_t>(r.pick(timeline->allClips().size())));
            switch (r.pick(7)) {
            case 0:
                clip->setStartTime(r.time());
                break;
            case 1:
                // Changes the length alone; the start keeps its place in the track's order while
                // the end may move either way, even before the start.
                clip->setSourceOut(clip->sourceIn() + r.length());
                break;
            case 2:
                clip->setTrackID(r.track());
                break;
            case 3:
                // Moves the source in point on by half a second with the out point fixed, so the
                // clip ends half a second earlier. Repeated on a short clip, this makes the length
                // negative.
                clip->setSourceIn(clip->sourceIn() + Rational(1, 2));
                break;
            case 4:
                // Puts a new object under the same id, perhaps on another track, so the index must
                // drop the old object and take in the new one.
                timeline->storeClip(ClipModel::create(clip->snapshot(), r.track()));
                break;
            case 5: {
                // After a query has put the track in order: a clip at or after its latest start, as a track
                // built from its start gets them (sometimes inside an earlier clip, sometimes beyond all).
                const Uuid& track = r.track();
                const auto onTrack = timeline->clipsOnTrack(track);
                const bool started = !onTrack.empty() && onTrack.back()->startTime().isValid();
                const Rational from = started ? onTrack.back()->startTime() : Rational::zero();
                // Adds 0, 1/2 or 1 to the latest start, so the new clip either ties with the last
                // one or follows it closely.
                addTestClip(*timeline, track, from + Rational(static_cast<std::int64_t>(r.pick(3)), 2), r.length());
                break;
            }
            default:
                // Copies the id first, because `id` refers to the key of the very entry that
                // takeClip removes. Adding a clip afterwards keeps the store from shrinking.
                timeline->takeClip(Uuid(id));
                r.addClip(*timeline);
                break;
            }
            // The duration after every single change: each kind of change may take away the latest end.
            timeline->recalculateDuration();
            ASSERT_EQ(timeline->duration(), bruteDuration(*timeline)) << "after change " << i;
        }
        timeline->recalculateDuration();
        EXPECT_EQ(timeline->duration(), bruteDuration(*timeline));
        expectAgreement(*timeline, r, 300);
    }
}

// A move or an insert leaves a few clips out of place among clips in order; the index puts them back
// without sorting everything, and must agree with a sort whichever way they stray.
TEST(TimelineQueries, ClipsOutOfPlaceAmongOrderedOnesGoBackInOrder) {
    // Clip i starts at second i and lasts 1 s, for i from 0 to 199, before the listed moves. So
    // {10, 30} ties with clip 30 and is settled by id, and {150, -7} goes ahead of clip 0.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::int64_t>> newStarts;  // clip index, new start in seconds
    };
    const Case cases[] = {
        {"one far right", {{20, 5000}}},
        {"one far left", {{150, -7}}},
        {"one into the middle", {{199, 100}}},
        {"neighbours swapped", {{50, 51}, {51, 50}}},
        {"a tie broken by id", {{10, 30}}},
        {"one right, one left", {{5, 180}, {180, 5}}},
        {"the first after the last", {{0, 400}}},
        {"a run moved right, past the others", {{60, 260}, {61, 261}, {62, 262}, {63, 263}, {64, 264}}},
        {"many out of place",
         {{3, 90},
          {17, 2},
          {40, 300},
          {41, 7},
          {77, 11},
          {90, 150},
          {91, 149},
          {120, 1},
          {130, 500},
          {140, 60},
          {160, 61},
          {170, 3},
          {171, 4},
          {190, 33},
          {198, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto timeline = TimelineModel::create();
        const Uuid track = Uuid::random();
        std::vector<std::shared_ptr<ClipModel>> clips;
        for (int i = 0; i < 200; ++i) clips.push_back(addTestClip(*timeline, track, Rational(i, 1), Rational(1, 1)));
        // This query matters for more than its result: it puts the index in order, so the moves
        // that follow disturb an ordered track and not one still to be sorted.
        ASSERT_EQ(timeline->clipsOnTrack(track), bruteClipsOnTrack(*timeline, track));
        for (const auto& [index, start] : c.newStarts)
            clips[static_cast<std::size_t>(index)]->setStartTime(Rational(start, 1));
        timeline->recalculateDuration();
        // The latest end can grow or shrink: clip 20 at 5000 raises it to 5001, while moving clip
        // 199 to 100 leaves clip 198 as the last, ending at 199.
        EXPECT_EQ(timeline->duration(), bruteDuration(*timeline));
        EXPECT_EQ(timeline->clipsOnTrack(track), bruteClipsOnTrack(*timeline, track));
        for (const auto& clip : clips)
            EXPECT_EQ(timeline->clipAt(clip->startTime(), track), bruteClipAt(*timeline, clip->startTime(), track));
    }
}

TEST(TimelineQueries, HalfOpenRangesTiesAndTracksNoneHas) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();                                               // no track object has this id
    const auto a = addTestClip(*timeline, track, Rational(10, 1), Rational(6, 1));   // [10, 16)
    const auto b = addTestClip(*timeline, track, Rational(10, 1), Rational(2, 1));   // [10, 12)
    const auto c = addTestClip(*timeline, track, Rational(12, 1), Rational(10, 1));  // [12, 22)
    // `a` and `b` start together, and their random ids decide which comes first, so the expected
    // order is worked out at run time.
    const auto& [first, second] = a->id() < b->id() ? std::pair(a, b) : std::pair(b, a);
    struct Case {
        Rational time;
        std::shared_ptr<ClipModel> expected;
    };
    // At 11 both `a` and `b` match and the lower id wins. At 15 `b` has ended, and `a` beats `c`
    // by its earlier start. At 16 `a` has just ended, so `c` is left; 22 is the end of `c` and
    // 19/2 lies before every start.
    const Case cases[] = {
        {Rational(10, 1), first},   {Rational(11, 1), first},   {Rational(15, 1), a},           {Rational(16, 1), c},
        {Rational(22, 1), nullptr}, {Rational(19, 2), nullptr}, {Rational::invalid(), nullptr},
    };
    for (const auto& cs : cases) EXPECT_EQ(timeline->clipAt(cs.time, track), cs.expected) << "at " << cs.time;
    EXPECT_EQ(timeline->clipsOnTrack(track), (std::vector<std::shared_ptr<ClipModel>>{first, second, c}));
    EXPECT_TRUE(timeline->clipsOnTrack(Uuid::random()).empty());
    EXPECT_EQ(timeline->clipAt(Rational(11, 1), Uuid::random()), nullptr);
}

TEST(TimelineQueries, ClipsWithInvalidTimesContainNothingAndSortLast) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    // Has no usable start, so it has no place among the times and must sort behind the clips that
    // do.
    const auto invalidStart = addTestClip(*timeline, track, Rational::invalid(), Rational(5, 1));
    const auto invalidEnd = addTestClip(*timeline, track, Rational(0, 1), Rational(5, 1));
    // With an invalid in point the length, and so the end, is invalid too, while the start stays
    // 0. At time 2 this clip would win by its earlier start if its missing end were taken as open.
    invalidEnd->setSourceIn(Rational::invalid());
    const auto plain = addTestClip(*timeline, track, Rational(1, 1), Rational(5, 1));
    EXPECT_EQ(timeline->clipAt(Rational(2, 1), track), plain);
    EXPECT_EQ(timeline->clipsOnTrack(track).back(), invalidStart);
    timeline->recalculateDuration();
    // `plain` covers [1, 6) and alone sets the duration; the two invalid ends neither raise it nor
    // make it invalid.
    EXPECT_EQ(timeline->duration(), Rational(6, 1));
}
