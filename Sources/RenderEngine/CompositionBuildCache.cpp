#include "RenderEngine/CompositionBuildCache.h"

#include <algorithm>

namespace RenderEngine {

using CoreMediaPlus::Rational;
using ClipBuildData = CompositionBuilder::ClipBuildData;

bool sameClipRecord(const ClipBuildData& a, const ClipBuildData& b) {
    const auto sameEnclosing = [](const PlacedEffectStack& x, const PlacedEffectStack& y) {
        return x.stack == y.stack && x.clipStart == y.clipStart && x.grade == y.grade;
    };
    // Effect stacks are read live, so the same stack is the same picture; a grade is a copy made for each
    // build, so only the very same copy is known to be alike.
    return a.clipID == b.clipID && a.asset == b.asset && a.startTime == b.startTime && a.sourceIn == b.sourceIn &&
           a.sourceOut == b.sourceOut && a.effectStack == b.effectStack && a.grade == b.grade && a.volume == b.volume &&
           a.opacity == b.opacity && a.blendMode == b.blendMode && a.isEnabled == b.isEnabled && a.speed == b.speed &&
           a.speedRamp == b.speedRamp && a.name == b.name &&
           std::ranges::equal(a.enclosingEffects, b.enclosingEffects, sameEnclosing);
}

bool sameTrackRecords(const CompositionBuilder::TrackBuildData& a, const CompositionBuilder::TrackBuildData& b) {
    return a.trackID == b.trackID && a.isMuted == b.isMuted && a.isSolo == b.isSolo && a.volume == b.volume &&
           a.pan == b.pan && a.transitions == b.transitions && std::ranges::equal(a.clips, b.clips, sameClipRecord);
}

bool sameTrackRecords(const CompositionBuilder::SharedTrackBuildData& a,
                      const CompositionBuilder::SharedTrackBuildData& b) {
    return a == b || (a && b && sameTrackRecords(*a, *b));
}

namespace {

using Range = std::pair<Rational, Rational>;

void widen(std::optional<Range>& range, const Rational& start, const Rational& end) {
    if (!range) {
        range = Range{start, end};
        return;
    }
    range->first = std::min(range->first, start);
    range->second = std::max(range->second, end);
}

// Of two sequences, the stretch between their longest alike head and their longest alike tail, widened by
// `extent` of every element in it on either side.
template <typename T, typename Same, typename Extent>
void widenByDifference(const std::vector<T>& before, const std::vector<T>& after, Same same, Extent extent,
                       std::optional<Range>& range) {
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && same(before[head], after[head])) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           same(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    for (std::size_t i = head; i + tail < before.size(); ++i) extent(before[i], range);
    for (std::size_t i = head; i + tail < after.size(); ++i) extent(after[i], range);
}

struct ShownPart {
    TimelineSpan span;
    const ClipBuildData* clip;
    bool offline;
};

std::vector<ShownPart> shownParts(const PlannedVideoTrack& track) {
    std::vector<ShownPart> parts;
    for (std::size_t i = 0; i < track.clips.size() && i < track.shown.size(); ++i)
        for (const TimelineSpan& span : track.shown[i])
            parts.push_back({span, track.clips[i], i < track.offline.size() && track.offline[i]});
    return parts;
}

}  // namespace

std::optional<Range> changedRange(const PlannedVideoTrack& before, const PlannedVideoTrack& after) {
    std::optional<Range> range;
    widenByDifference(
        shownParts(before), shownParts(after),
        [](const ShownPart& a, const ShownPart& b) {
            return a.span == b.span && a.offline == b.offline && sameClipRecord(*a.clip, *b.clip);
        },
        [](const ShownPart& part, std::optional<Range>& into) { widen(into, part.span.start, part.span.end); }, range);
    // A transition is drawn from its two clips' records: the same times with other clips differ too.
    widenByDifference(
        before.transitions, after.transitions,
        [&](const PlannedTransition& a, const PlannedTransition& b) {
            return a.type == b.type && a.start == b.start && a.cut == b.cut && a.duration == b.duration &&
                   sameClipRecord(*before.clips[a.outgoing], *after.clips[b.outgoing]) &&
                   sameClipRecord(*before.clips[a.incoming], *after.clips[b.incoming]);
        },
        [](const PlannedTransition& transition, std::optional<Range>& into) {
            widen(into, transition.start, transition.end());
        },
        range);
    return range;
}

}  // namespace RenderEngine
