// The track clip index keeps each track's order patched, clip by clip, as clips arrive, leave and have their
// times written. Random sequences of such changes, on chunks small enough to be cut, joined and emptied all the
// time, must leave it answering every query as an index given the same clips from nothing does: the order, the
// clip at every edge of every clip and just before, the clips overlapping a stretch from there, and the latest
// end.

#include "TimelineKit/TrackClipIndex.h"
#include "TimelineKit/TrackClipOrder.h"
#include "TimelineKit/TimeOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <vector>

using namespace TimelineKit;

namespace {

using Clips = std::vector<std::shared_ptr<ClipModel>>;

class RandomClips {
public:
    explicit RandomClips(unsigned seed) : random_(seed) {
        for (int i = 0; i < 3; ++i) tracks.push_back(Uuid::random());
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    const Uuid& track() { return tracks[pick(tracks.size())]; }
    /// On a coarse grid, so that equal starts (ties broken by id) are common; now and then no time at all.
    Rational start() {
        if (pick(40) == 0) return Rational::invalid();
        return Rational(static_cast<std::int64_t>(pick(60)) * 3, std::array<std::int64_t, 3>{1, 2, 3}[pick(3)]);
    }
    /// Mostly positive, sometimes empty, negative or no length at all (an invalid end).
    Rational sourceOut() {
        if (pick(30) == 0) return Rational::invalid();
        return Rational(static_cast<std::int64_t>(pick(50)) - 5, 2);
    }
    std::shared_ptr<ClipModel> clip() {
        return ClipModel::create(Uuid::random(), Uuid::random(), track(), start(), Rational::zero(), sourceOut());
    }

    std::vector<Uuid> tracks;

private:
    std::mt19937 random_;
};

bool orderedByStartThenID(const std::shared_ptr<ClipModel>& a, const std::shared_ptr<ClipModel>& b) {
    if (timeOrderedBefore(a->startTime(), b->startTime())) return true;
    if (timeOrderedBefore(b->startTime(), a->startTime())) return false;
    return a->id() < b->id();
}

std::vector<Uuid> idsOf(const Clips& clips) {
    std::vector<Uuid> ids;
    for (const auto& clip : clips) ids.push_back(clip ? clip->id() : Uuid());
    return ids;
}

/// Every edge of every clip, and a little before it, where the half-open rule and the running ends matter.
std::vector<Rational> probeTimes(const Clips& clips) {
    std::vector<Rational> times = {Rational::invalid(), Rational(-100, 1), Rational(1000, 1)};
    for (const auto& clip : clips) {
        for (const auto& edge : {clip->startTime(), clip->endTime()}) {
            times.push_back(edge);
            times.push_back(edge - Rational(1, 12));
        }
    }
    return times;
}

/// The stretch `clipsOverlapping` gives, from the whole order: from the first clip whose end (its start when the
/// end is invalid) lies after `from`, up to the last clip starting before `to`.
Clips stretchOf(const Clips& inOrder, const Rational& from, const Rational& to) {
    if (!from.isValid() || !to.isValid()) return {};
    const auto reachesPast = [&from](const std::shared_ptr<ClipModel>& clip) {
        const Rational end = clip->endTime().isValid() ? clip->endTime() : clip->startTime();
        return clip->startTime().isValid() && end.isValid() && from < end;
    };
    const auto first = std::find_if(inOrder.begin(), inOrder.end(), reachesPast);
    const auto past = std::find_if(inOrder.begin(), inOrder.end(), [&to](const std::shared_ptr<ClipModel>& clip) {
        return !clip->startTime().isValid() || !(clip->startTime() < to);
    });
    return first < past ? Clips(first, past) : Clips{};
}

/// An index given copies of the clips at once, as a timeline loaded from a file has them.
void expectSameAsBuiltFromNothing(const TrackClipIndex& patched, const Clips& clips, const std::vector<Uuid>& tracks) {
    TrackClipIndex fresh;
    for (const auto& clip : clips) fresh.add(ClipModel::create(clip->snapshot(), clip->trackID()));
    for (const auto& track : tracks) {
        const Clips inOrder = fresh.clipsOnTrack(track);
        ASSERT_EQ(idsOf(patched.clipsOnTrack(track)), idsOf(inOrder));
        const auto times = probeTimes(clips);
        for (std::size_t probe = 0; probe < times.size(); ++probe) {
            const Rational& time = times[probe];
            const auto found = patched.clipAt(time, track), expected = fresh.clipAt(time, track);
            ASSERT_EQ(found ? found->id() : Uuid(), expected ? expected->id() : Uuid()) << "at " << time;
            // A stretch from every other edge, short and long in turn.
            if (probe % 2 != 0) continue;
            const Rational length = probe % 4 == 0 ? Rational(1, 2) : Rational(5, 1);
            ASSERT_EQ(idsOf(patched.clipsOverlapping(track, time, time + length)),
                      idsOf(stretchOf(inOrder, time, time + length)))
                << "from " << time << " for " << length;
        }
    }
    ASSERT_EQ(patched.latestEnd(), fresh.latestEnd());
}

}  // namespace

// Changes few enough between queries that each is patched in, bursts that put the track in order whole, and
// runs of clips moved chunk by chunk.
TEST(TrackClipPatching, RandomChangesLeaveTheIndexAsOneBuiltFromNothing) {
    for (const std::size_t chunkCapacity : std::initializer_list<std::size_t>{2, 3, 8, 16}) {
        SCOPED_TRACE(chunkCapacity);
        RandomClips r(static_cast<unsigned>(7919 * chunkCapacity));
        TrackClipIndex index(chunkCapacity);
        Clips clips;
        for (int i = 0; i < 300; ++i) {
            clips.push_back(r.clip());
            index.add(clips.back());
        }
        // The clips of a track from a time on move later, keeping their order.
        const auto ripple = [&clips](const Uuid& track, const Rational& from) {
            for (const auto& moved : clips)
                if (moved->trackID() == track && from.isValid() && from <= moved->startTime())
                    moved->setStartTime(moved->startTime() + Rational(7, 1));
        };
        for (int round = 0; round < 120; ++round) {
            SCOPED_TRACE(round);
            if (round % 10 == 4) {
                // An insert edit: most clips of a track move later, and a clip or two arrive in the gap.
                const Uuid track = r.track();
                const Rational at(static_cast<std::int64_t>(r.pick(20)), 1);
                ripple(track, at);
                for (std::size_t arriving = 1 + r.pick(2); arriving > 0; --arriving) {
                    auto& replaced = clips[r.pick(clips.size())];
                    index.remove(*replaced);
                    replaced = ClipModel::create(Uuid::random(), Uuid::random(), track, at, Rational::zero(),
                                                 Rational(static_cast<std::int64_t>(r.pick(14)), 2));
                    index.add(replaced);
                }
                expectSameAsBuiltFromNothing(index, clips, r.tracks);
                continue;
            }
            // Mostly a handful of changes; now and then more than the patching takes on clip by clip.
            const std::size_t changes = round % 10 == 9 ? 100 + r.pick(150) : 1 + r.pick(4);
            for (std::size_t c = 0; c < changes; ++c) {
                auto& clip = clips[r.pick(clips.size())];
                switch (r.pick(9)) {
                case 0:
                    clip->setStartTime(r.start());
                    break;
                case 1:
                    clip->setSourceOut(r.sourceOut());
                    break;
                case 2:
                    clip->setSourceIn(Rational(static_cast<std::int64_t>(r.pick(7)) - 3, 2));
                    break;
                case 3:
                    clip->setTrackID(r.track());
                    break;
                case 4:
                    // Written twice before the next query: filed under the first start still.
                    clip->setStartTime(r.start());
                    clip->setTrackID(r.track());
                    clip->setStartTime(r.start());
                    break;
                case 5:
                    index.remove(*clip);
                    clip = r.clip();
                    index.add(clip);
                    break;
                case 6: {
                    const Uuid track = r.track();
                    ripple(track, r.start());
                    break;
                }
                case 7: {
                    // A ripple by chunks: the clips from a place on move together (back too, unless the order
                    // would break), none of them written.
                    const Rational offset(static_cast<std::int64_t>(r.pick(13)) - 6,
                                          static_cast<std::int64_t>(1 + r.pick(2)));
                    index.shiftFrom(r.track(), r.start(), clip->id(), offset);
                    break;
                }
                default:
                    clip->setSpeed(2.0);  // no time of it changes
                    break;
                }
            }
            expectSameAsBuiltFromNothing(index, clips, r.tracks);
        }
        // Every clip leaves: the tracks end empty.
        for (const auto& clip : clips) index.remove(*clip);
        for (const auto& track : r.tracks) EXPECT_TRUE(index.clipsOnTrack(track).empty());
        EXPECT_EQ(index.latestEnd(), std::nullopt);
    }
}

// The order alone, clip by clip: insertions and removals that cut chunks, join them and empty them, against an
// order given the same clips at once.
TEST(TrackClipPatching, OrderPatchedClipByClipEqualsOneAssignedWhole) {
    for (const std::size_t chunkCapacity : std::initializer_list<std::size_t>{2, 8, 13}) {
        SCOPED_TRACE(chunkCapacity);
        RandomClips r(static_cast<unsigned>(104729 + chunkCapacity));
        TrackClipOrder order(chunkCapacity);
        Clips held;
        for (int step = 0; step < 1500; ++step) {
            // Grows, then shrinks to nothing, then grows again: chunks are cut, joined and emptied.
            const bool grow = held.empty() || (step / 300 % 2 == 0 ? r.pick(4) != 0 : r.pick(4) == 0);
            if (grow) {
                held.push_back(r.clip());
                order.insert(held.back());
            } else {
                // Often the last clip: the last chunk shrinks and joins the one before it.
                const std::size_t at =
                    r.pick(2) == 0
                        ? static_cast<std::size_t>(std::max_element(held.begin(), held.end(), orderedByStartThenID) -
                                                   held.begin())
                        : r.pick(held.size());
                auto& clip = held[at];
                ASSERT_EQ(order.erase(*clip, clip->startTime()), clip);
                if (r.pick(2) == 0) {
                    // Retimed and filed again.
                    clip->setStartTime(r.start());
                    clip->setSourceOut(r.sourceOut());
                    order.insert(clip);
                } else {
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            ASSERT_EQ(order.size(), held.size());
            Clips sorted = held;
            std::sort(sorted.begin(), sorted.end(), orderedByStartThenID);
            TrackClipOrder whole(chunkCapacity);
            whole.assign(sorted);
            Clips inOrder;
            order.forEach([&inOrder](const auto& clip) { inOrder.push_back(clip); });
            ASSERT_EQ(inOrder, sorted) << "step " << step;
            for (const auto& time : probeTimes(held)) ASSERT_EQ(order.clipAt(time), whole.clipAt(time)) << time;
            ASSERT_EQ(order.latestValidEnd(), whole.latestValidEnd());
        }
    }
}

// A clip filed under another start is not found (it was filed under the start it had then), nor one not held.
TEST(TrackClipPatching, OrderFindsAClipOnlyUnderTheStartItWasFiledWith) {
    TrackClipOrder order(2);
    const auto clip = ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(4, 1),
                                        Rational::zero(), Rational(1, 1));
    const auto stranger = ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(4, 1),
                                            Rational::zero(), Rational(1, 1));
    order.insert(clip);
    clip->setStartTime(Rational(9, 1));
    EXPECT_EQ(order.erase(*clip, clip->startTime()), nullptr);
    EXPECT_EQ(order.erase(*stranger, Rational(4, 1)), nullptr);
    EXPECT_EQ(order.clipAt(Rational(9, 1)), nullptr);  // the searches still go by what it was filed with
    EXPECT_EQ(order.clipAt(Rational(4, 1)), clip);
    EXPECT_EQ(order.erase(*clip, Rational(4, 1)), clip);
    EXPECT_TRUE(order.empty());
}
