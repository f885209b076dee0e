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
    if (!(a.trackID == b.trackID && a.isMuted == b.isMuted && a.isSolo == b.isSolo && a.volume == b.volume &&
          a.pan == b.pan && a.clips.size() == b.clips.size() && a.transitions == b.transitions))
        return false;
    // The chunks both share are alike without a look at their clips.
    const auto [head, tail] = a.clips.sharedHeadAndTail(b.clips);
    for (auto x = a.clips.begin() + static_cast<std::ptrdiff_t>(head),
              y = b.clips.begin() + static_cast<std::ptrdiff_t>(head);
         x.index() + tail < a.clips.size(); ++x, ++y)
        if (!sameClipRecord(*x, *y)) return false;
    return true;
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
// `extent` of every element in it on either side. Chunks the two share are alike without a look at them.
template <typename T, typename Same, typename Extent>
void widenByDifference(const Platform::Core::ChunkedVector<T>& before, const Platform::Core::ChunkedVector<T>& after,
                       Same same, Extent extent, std::optional<Range>& range) {
    auto [head, tail] = after.sharedHeadAndTail(before);
    while (head < before.size() - tail && head < after.size() - tail && same(before[head], after[head])) ++head;
    while (tail < before.size() - head && tail < after.size() - head &&
           same(before[before.size() - 1 - tail], after[after.size() - 1 - tail]))
        ++tail;
    for (auto it = before.begin() + static_cast<std::ptrdiff_t>(head); it.index() + tail < before.size(); ++it)
        extent(*it, range);
    for (auto it = after.begin() + static_cast<std::ptrdiff_t>(head); it.index() + tail < after.size(); ++it)
        extent(*it, range);
}

bool sameRecord(const ClipBuildData* a, const ClipBuildData* b) { return a == b || sameClipRecord(*a, *b); }

}  // namespace

std::optional<Range> changedRange(const PlannedVideoTrack& before, const PlannedVideoTrack& after) {
    std::optional<Range> range;
    widenByDifference(
        before.parts, after.parts,
        [](const PlannedPart& a, const PlannedPart& b) {
            return a.start == b.start && a.end == b.end && a.offline == b.offline && sameRecord(a.clip, b.clip);
        },
        [](const PlannedPart& part, std::optional<Range>& into) { widen(into, part.start, part.end); }, range);
    // A transition is drawn from its two clips' records: the same times with other clips differ too.
    widenByDifference(
        before.transitions, after.transitions,
        [&](const PlannedTransition& a, const PlannedTransition& b) {
            return a.type == b.type && a.start == b.start && a.cut == b.cut && a.duration == b.duration &&
                   sameRecord(a.outgoing, b.outgoing) && sameRecord(a.incoming, b.incoming);
        },
        [](const PlannedTransition& transition, std::optional<Range>& into) {
            widen(into, transition.start, transition.end());
        },
        range);
    return range;
}

}  // namespace RenderEngine
