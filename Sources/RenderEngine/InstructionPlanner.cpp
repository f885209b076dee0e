#include "RenderEngine/InstructionPlanner.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Media::CompositionTrackID;
using ClipBuildData = CompositionBuilder::ClipBuildData;

namespace {

void sortUnique(std::vector<Rational>& boundaries) {
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
}

// The boundaries of every track from `from` up to `to` (inclusive; all of them without a bound), sorted, each
// once: each track's own are sorted already, so the tracks' runs are merged in pairs, round after round
// (each boundary is moved about log2(tracks) times, however many tracks there are).
std::vector<Rational> mergedBoundaries(const PlannedTracks& tracks, const std::optional<Rational>& from = std::nullopt,
                                       const std::optional<Rational>& to = std::nullopt) {
    std::vector<Rational> boundaries;
    std::vector<std::size_t> runStarts;
    for (const PlannedVideoTrack* track : tracks) {
        const auto& own = track->boundaries;
        const auto first = from ? std::lower_bound(own.begin(), own.end(), *from) : own.begin();
        const auto last = to ? std::upper_bound(first, own.end(), *to) : own.end();
        runStarts.push_back(boundaries.size());
        boundaries.insert(boundaries.end(), first, last);
    }
    runStarts.push_back(boundaries.size());
    const auto at = [&boundaries](std::size_t offset) {
        return boundaries.begin() + static_cast<std::ptrdiff_t>(offset);
    };
    while (runStarts.size() > 2) {
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i + 1 < runStarts.size(); i += 2) {
            merged.push_back(runStarts[i]);
            if (i + 2 < runStarts.size())
                std::inplace_merge(at(runStarts[i]), at(runStarts[i + 1]), at(runStarts[i + 2]));
        }
        merged.push_back(boundaries.size());
        runStarts = std::move(merged);
    }
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    return boundaries;
}

// The window a replan of [changedFrom, changedTo] plans again: from the last boundary before changedFrom (the
// first boundary of all when none is before) to the first boundary after changedTo (the last of all when none
// is after), and whether it reaches either end.
struct ReplanWindow {
    Rational from;
    Rational to;
    bool fromTheStart = true;
    bool toTheEnd = true;
};

std::optional<ReplanWindow> replanWindow(const PlannedTracks& tracks, const Rational& changedFrom,
                                         const Rational& changedTo) {
    std::optional<Rational> first, last, before, after;
    const auto earliest = [](std::optional<Rational>& into, const Rational& r) {
        if (!into || r < *into) into = r;
    };
    const auto latest = [](std::optional<Rational>& into, const Rational& r) {
        if (!into || *into < r) into = r;
    };
    for (const PlannedVideoTrack* track : tracks) {
        const auto& own = track->boundaries;
        if (own.empty()) continue;
        earliest(first, own.front());
        latest(last, own.back());
        if (const auto below = std::lower_bound(own.begin(), own.end(), changedFrom); below != own.begin())
            latest(before, *std::prev(below));
        if (const auto above = std::upper_bound(own.begin(), own.end(), changedTo); above != own.end())
            earliest(after, *above);
    }
    if (!first) return std::nullopt;
    return ReplanWindow{before.value_or(*first), after.value_or(*last), !before, !after};
}

LayerInstruction layerFor(const ClipBuildData& clip, CompositionTrackID trackID, bool offline = false) {
    return {trackID,
            clip.clipID,
            clip.opacity,
            clip.blendMode,
            clip.effectStack,
            clip.startTime,
            offline ? std::optional<std::string>(clip.name) : std::nullopt,
            clip.enclosingEffects,
            clip.grade};
}

// What covers one span, gathered in vectors reused from span to span (their allocations stay).
struct SpanPlan {
    std::vector<CompositionTrackID> trackIDs;
    std::vector<LayerInstruction> layers;
    std::vector<TransitionInfo> transitions;

    void add(LayerInstruction layer) {
        trackIDs.push_back(layer.trackID);
        layers.push_back(std::move(layer));
    }
    void clear() {
        trackIDs.clear();
        layers.clear();
        transitions.clear();
    }
};

// The elements of `from`, moved into a vector of their own size (an instruction keeps them for the whole build).
template <typename T>
std::vector<T> takeExact(std::vector<T>& from) {
    std::vector<T> taken;
    taken.reserve(from.size());
    std::move(from.begin(), from.end(), std::back_inserter(taken));
    from.clear();
    return taken;
}

// What covers a span of one track, found by binary search in the track's kept index.
class TrackIndex {
public:
    explicit TrackIndex(const PlannedVideoTrack& track) : track_(track) {}

    // The transition whose range holds the span, or null. Planned transitions do not overlap, so only the
    // last one starting at or before the span can hold it.
    const PlannedTransition* transitionOver(const Rational& spanStart, const Rational& spanEnd) const {
        const auto& transitions = track_.transitions;
        const auto after =
            std::upper_bound(transitions.begin(), transitions.end(), spanStart,
                             [](const Rational& time, const PlannedTransition& t) { return time < t.start; });
        if (after == transitions.begin()) return nullptr;
        const PlannedTransition& transition = *std::prev(after);
        return spanEnd <= transition.end() ? &transition : nullptr;
    }

    // The parts overlapping the span, in time order. Parts never overlap, so the first one ending after the
    // span's start is found by binary search.
    template <typename Visit>
    void partsOver(const Rational& spanStart, const Rational& spanEnd, Visit visit) const {
        const auto& parts = track_.parts;
        for (auto part = std::partition_point(parts.begin(), parts.end(),
                                              [&](const PlannedPart& p) { return p.end <= spanStart; });
             part != parts.end() && part->start < spanEnd; ++part)
            visit(*part);
    }

    const PlannedVideoTrack& track() const { return track_; }

private:
    const PlannedVideoTrack& track_;
};

void addTrackLayers(const TrackIndex& index, const Rational& spanStart, const Rational& spanEnd, SpanPlan& plan) {
    const PlannedVideoTrack& track = index.track();
    if (const PlannedTransition* transition = index.transitionOver(spanStart, spanEnd)) {
        const ClipBuildData& outgoing = *transition->outgoing;
        const ClipBuildData& incoming = *transition->incoming;
        const bool beforeCut = spanEnd <= transition->cut;
        const CompositionTrackID fromTrack = beforeCut ? track.trackID : transition->handleTrackID;
        const CompositionTrackID toTrack = beforeCut ? transition->handleTrackID : track.trackID;
        plan.add(layerFor(outgoing, fromTrack));
        plan.add(layerFor(incoming, toTrack));
        plan.transitions.push_back({transition->type, transition->start, transition->duration, fromTrack, toTrack});
        // Other clips of the track cannot lie inside the transition: they would overlap its two clips.
        return;
    }
    // Boundaries fall at every part's start and end, so a span lies inside one part at most.
    const ClipBuildData* last = nullptr;
    index.partsOver(spanStart, spanEnd, [&](const PlannedPart& part) {
        if (part.clip == last) return;
        last = part.clip;
        plan.add(layerFor(*part.clip, track.trackID, part.offline));
    });
}

// The instructions of the spans between consecutive `boundaries` from `first` up to `last` (indices).
using Instructions = std::vector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>>;

void planSpans(const std::vector<TrackIndex>& indices, const std::vector<Rational>& boundaries, std::size_t first,
               std::size_t last, Instructions& instructions) {
    SpanPlan plan;
    for (std::size_t i = first; i < last && i + 1 < boundaries.size(); ++i) {
        const Rational& spanStart = boundaries[i];
        const Rational& spanEnd = boundaries[i + 1];
        plan.clear();
        for (const TrackIndex& index : indices) addTrackLayers(index, spanStart, spanEnd, plan);
        if (plan.layers.empty()) continue;
        const Platform::Media::MediaTimeRange range{spanStart.mediaTime(), (spanEnd - spanStart).mediaTime()};
        instructions.push_back(std::make_shared<CompositorInstruction>(
            range, takeExact(plan.trackIDs), takeExact(plan.layers), takeExact(plan.transitions)));
    }
}

std::vector<TrackIndex> trackIndices(const PlannedTracks& tracks) {
    std::vector<TrackIndex> indices;
    indices.reserve(tracks.size());
    for (const PlannedVideoTrack* track : tracks) indices.emplace_back(*track);
    return indices;
}

}  // namespace

std::vector<Rational> boundariesWithin(const PlannedVideoTrack& track, const Rational& from, const Rational& to) {
    std::vector<Rational> boundaries;
    const auto add = [&](const Rational& r) {
        if (r.isValid() && from <= r && r <= to) boundaries.push_back(r);
    };
    // The parts and transitions reaching into [from, to]: ends rise with starts in both.
    const auto& parts = track.parts;
    for (auto part =
             std::partition_point(parts.begin(), parts.end(), [&](const PlannedPart& p) { return p.end < from; });
         part != parts.end() && part->start <= to; ++part) {
        add(part->start);
        add(part->end);
    }
    const auto& transitions = track.transitions;
    for (auto transition = std::partition_point(transitions.begin(), transitions.end(),
                                                [&](const PlannedTransition& t) { return t.end() < from; });
         transition != transitions.end() && transition->start <= to; ++transition) {
        add(transition->start);
        add(transition->end());
    }
    sortUnique(boundaries);
    return boundaries;
}

void indexPlannedTrack(PlannedVideoTrack& track) {
    std::vector<Rational> boundaries;
    const auto valid = [&boundaries](const Rational& r) {
        if (r.isValid()) boundaries.push_back(r);
    };
    for (const PlannedPart& part : track.parts) {
        valid(part.start);
        valid(part.end);
    }
    // Parts that do not overlap give their boundaries in order; then only the transitions' are sorted and
    // merged in.
    const auto fromParts = static_cast<std::ptrdiff_t>(boundaries.size());
    for (const PlannedTransition& transition : track.transitions) {
        valid(transition.start);
        valid(transition.end());
    }
    const auto transitionsFrom = boundaries.begin() + fromParts;
    if (std::is_sorted(boundaries.begin(), transitionsFrom)) {
        std::sort(transitionsFrom, boundaries.end());
        std::inplace_merge(boundaries.begin(), transitionsFrom, boundaries.end());
        boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    } else {
        sortUnique(boundaries);
    }
    track.boundaries = std::move(boundaries);
}

PlannedInstructions planInstructions(const PlannedTracks& tracks) {
    Instructions instructions;
    const std::vector<Rational> boundaries = mergedBoundaries(tracks);
    planSpans(trackIndices(tracks), boundaries, 0, boundaries.size(), instructions);
    return instructions;
}

// Boundaries outside the changed range are the same before and after, and so is what covers the spans
// between them. A boundary at the range's edge may have gone, joining the spans on either side of it, so
// the spans planned again reach from the last boundary before the range to the first one after it.
PlannedInstructions replanInstructions(const PlannedTracks& tracks, const PlannedInstructions& previous,
                                       const Rational& changedFrom, const Rational& changedTo) {
    const auto window = replanWindow(tracks, changedFrom, changedTo);
    if (!window) return {};
    const std::vector<Rational> boundaries = mergedBoundaries(tracks, window->from, window->to);

    const auto startOf = [](const auto& instruction) { return Rational(instruction->timeRange().start); };
    const auto endOf = [](const auto& instruction) { return Rational(instruction->timeRange().end()); };
    auto first = previous.begin();
    if (!window->fromTheStart)
        first = std::partition_point(first, previous.end(), [&](const auto& i) { return endOf(i) <= window->from; });
    auto last = previous.end();
    if (!window->toTheEnd)
        last = std::partition_point(first, previous.end(), [&](const auto& i) { return startOf(i) < window->to; });
    Instructions planned;
    planSpans(trackIndices(tracks), boundaries, 0, boundaries.size() - 1, planned);
    // The kept instructions stay in the chunks they share with the previous ones.
    PlannedInstructions instructions = previous;
    instructions.replace(first.index(), last.index(), std::move(planned));
    return instructions;
}

}  // namespace RenderEngine
