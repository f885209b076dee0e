// Placing a whole track's segments at once gives what placing them one after another gives: the same
// segments in the same order, or the same refusal with the segments before it placed. A track copied from
// another composition holds what that one's track holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaError.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;

// Places the same list of segments in one call and then one by one, and compares what each way
// leaves behind; the tests after that copy a track from one composition to another. Each placement
// run starts from a new composition and is reduced to plain seconds and a refusal text, so one
// equality check compares both the order and the failure. The copy tests begin with a small
// composition of two segments and look at sizes, starts and shared storage. Segments have a null
// asset, as only their ranges and source track matter here.
CompositionSegment segment(std::int64_t start, std::int64_t duration, int sourceTrack = 0) {
    return {nullptr,
            sourceTrack,
            {MediaTime(0, 1), MediaTime(duration, 1)},
            {MediaTime(start, 1), MediaTime(duration, 1)},
            {}};
}

// The defaulted comparison covers both members: two runs agree only if the pairs match in order
// and the refusal is missing from both or reads the same.
struct Placed {
    std::vector<std::pair<std::int64_t, std::int64_t>> starts;  // composition start and duration, in seconds
    std::optional<std::string> refusal;
    bool operator==(const Placed&) const = default;
};

template <class Place>
Placed place(const std::vector<CompositionSegment>& segments, bool trackHoldsOne, Place placeAll) {
    Composition composition;
    const CompositionTrackID track = composition.addTrack(MediaKind::video);
    // [100, 101) lies past the cases, which end by 8 s, so they are placed in front of a segment
    // without meeting it.
    if (trackHoldsOne) composition.insertSegment(track, segment(100, 1));
    Placed placed;
    try {
        placeAll(composition, track, segments);
    } catch (const MediaError& error) {
        placed.refusal = error.what();
    }
    // Read after a refusal too, so the segments placed before it take part in the comparison.
    for (const auto& s : composition.track(track)->segments)
        placed.starts.emplace_back(s.compositionRange.start.value / s.compositionRange.start.timescale,
                                   s.compositionRange.duration.value / s.compositionRange.duration.timescale);
    return placed;
}

TEST(CompositionBulkPlacement, GivesWhatPlacingOneAfterAnotherGives) {
    // In the overlapping case [1, 3) meets [0, 2), and a valid segment follows, so the comparison
    // also shows whether anything after the bad one was placed.
    const struct {
        const char* name;
        std::vector<CompositionSegment> segments;
    } cases[] = {
        {"none", {}},
        {"in order, touching and with gaps", {segment(0, 2), segment(2, 1), segment(5, 3)}},
        {"out of order", {segment(5, 1), segment(0, 2), segment(3, 1)}},
        {"overlapping the one before", {segment(0, 2), segment(1, 2), segment(4, 1)}},
        {"the same start twice", {segment(0, 2), segment(0, 2)}},
        {"empty", {segment(0, 2), segment(2, 0)}},
        {"before time zero", {segment(-1, 2), segment(2, 1)}},
        {"a negative source track", {segment(0, 1), segment(1, 1, -1)}},
    };
    // Both ways take the list by value, so moving from it leaves the case intact for the next run.
    const auto oneByOne = [](Composition& composition, CompositionTrackID track, std::vector<CompositionSegment> all) {
        for (auto& s : all) composition.insertSegment(track, std::move(s));
    };
    const auto atOnce = [](Composition& composition, CompositionTrackID track, std::vector<CompositionSegment> all) {
        composition.insertSegments(track, std::move(all));
    };
    for (const auto& c : cases)
        for (const bool trackHoldsOne : {false, true})
            EXPECT_EQ(place(c.segments, trackHoldsOne, atOnce), place(c.segments, trackHoldsOne, oneByOne))
                << c.name << (trackHoldsOne ? ", on a track holding a segment" : "");

    Composition composition;
    EXPECT_THROW(composition.insertSegments(7, {segment(0, 1)}), MediaError) << "an unknown track";
}

// A composition whose one track holds [0, 2) and [3, 4).
Composition twoSegments() {
    Composition composition;
    // The gap [2, 3) leaves room for the segment that the sharing test later places in the source
    // composition.
    composition.insertSegments(composition.addTrack(MediaKind::video), {segment(0, 2), segment(3, 1)});
    return composition;
}

TEST(CompositionBulkPlacement, ACopiedTrackHoldsTheOtherCompositionsSegments) {
    const Composition earlier = twoSegments();
    const CompositionTrackID first = earlier.tracks().front().id;
    Composition next;
    const CompositionTrackID copied = next.addTrack(MediaKind::video);
    const CompositionTrackID none = next.addTrack(MediaKind::video);
    next.copySegments(copied, earlier, first);
    next.copySegments(none, earlier, 99);  // a track the earlier one does not have: nothing to copy

    ASSERT_EQ(next.track(copied)->segments.size(), 2u);
    EXPECT_EQ(next.track(copied)->segments[1].compositionRange.start, MediaTime(3, 1));
    EXPECT_TRUE(next.track(none)->segments.empty());
    EXPECT_THROW(next.copySegments(copied, earlier, first), MediaError) << "onto a track holding segments";
    EXPECT_THROW(next.copySegments(7, earlier, first), MediaError) << "onto an unknown track";
    // The refused copies have added nothing to the track.
    EXPECT_EQ(next.track(copied)->segments.size(), 2u);
}

// A copied track shares the other composition's segments; either composition placing a segment of its own
// leaves the other's as they were.
TEST(CompositionBulkPlacement, ACopiedTrackSharesItsSegmentsUntilEitherPlacesOne) {
    Composition earlier = twoSegments();
    const CompositionTrackID first = earlier.tracks().front().id;
    Composition next;
    const CompositionTrackID copied = next.addTrack(MediaKind::video);
    next.copySegments(copied, earlier, first);
    EXPECT_TRUE(next.track(copied)->segments.sharesBlockWith(earlier.track(first)->segments));

    next.insertSegment(copied, segment(5, 1));
    EXPECT_FALSE(next.track(copied)->segments.sharesBlockWith(earlier.track(first)->segments));
    EXPECT_EQ(next.track(copied)->segments.size(), 3u);
    EXPECT_EQ(earlier.track(first)->segments.size(), 2u);

    // The first copy has already parted from its source, so a new one is needed to test a change
    // on the source's side.
    Composition third;
    const CompositionTrackID again = third.addTrack(MediaKind::video);
    third.copySegments(again, earlier, first);
    earlier.insertSegment(first, segment(2, 1));
    EXPECT_EQ(earlier.track(first)->segments.size(), 3u);
    ASSERT_EQ(third.track(again)->segments.size(), 2u);
    // Had the segment placed at [2, 3) shown through, index 1 would start at 2 s.
    EXPECT_EQ(third.track(again)->segments[1].compositionRange.start, MediaTime(3, 1));
}

}  // namespace
