#include "RenderEngine/InstructionPlanner.h"

#include <algorithm>
#include <optional>

#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Media::CompositionTrackID;
using ClipBuildData = CompositionBuilder::ClipBuildData;

namespace {

// Calls `visit` with every valid boundary of the tracks (clip parts' and transitions' starts and ends), in no
// particular order and possibly more than once.
template <class Visit>
void forEachBoundary(const PlannedTracks& tracks, Visit visit) {
    const auto valid = [&visit](const Rational& r) {
        if (r.isValid()) visit(r);
    };
    for (const PlannedVideoTrack* plannedTrack : tracks) {
        const PlannedVideoTrack& track = *plannedTrack;
        for (const std::vector<TimelineSpan>& spans : track.shown)
            for (const TimelineSpan& span : spans) {
                valid(span.start);
                valid(span.end);
            }
        for (const PlannedTransition& transition : track.transitions) {
            valid(transition.start);
            valid(transition.end());
        }
    }
}

void sortUnique(std::vector<Rational>& boundaries) {
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
}

std::vector<Rational> sortedBoundaries(const PlannedTracks& tracks) {
    std::vector<Rational> boundaries;
    forEachBoundary(tracks, [&](const Rational& r) { boundaries.push_back(r); });
    sortUnique(boundaries);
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
    forEachBoundary(tracks, [&](const Rational& r) {
        if (!first || r < *first) first = r;
        if (!last || *last < r) last = r;
        if (r < changedFrom && (!before || *before < r)) before = r;
        if (changedTo < r && (!after || r < *after)) after = r;
    });
    if (!first) return std::nullopt;
    return ReplanWindow{before.value_or(*first), after.value_or(*last), !before, !after};
}

// The sorted boundaries inside the window: those a replan plans between, without sorting every boundary.
std::vector<Rational> boundariesWithin(const PlannedTracks& tracks, const ReplanWindow& window) {
    std::vector<Rational> boundaries;
    forEachBoundary(tracks, [&](const Rational& r) {
        if (!(r < window.from) && !(window.to < r)) boundaries.push_back(r);
    });
    sortUnique(boundaries);
    return boundaries;
}

LayerInstruction layerFor(const ClipBuildData& clip, CompositionTrackID trackID, bool offline = false) {
    return {trackID, clip.clipID, clip.opacity, clip.blendMode, clip.effectStack, clip.startTime,
            offline ? std::optional<std::string>(clip.name) : std::nullopt, clip.enclosingEffects,
            clip.grade};
}

struct SpanPlan {
    std::vector<CompositionTrackID> trackIDs;
    std::vector<LayerInstruction> layers;
    std::vector<TransitionInfo> transitions;

    void add(LayerInstruction layer) {
        trackIDs.push_back(layer.trackID);
        layers.push_back(std::move(layer));
    }
};

// One track's shown parts and transitions in time order, so that each span finds what covers it by binary
// search instead of a scan of the whole track. Given a window, it holds only what reaches into it, and
// answers alike for spans inside the window (a replan does not sort every part of the track).
class TrackIndex {
public:
    explicit TrackIndex(const PlannedVideoTrack& track, const std::optional<ReplanWindow>& window = std::nullopt)
        : track_(track) {
        const auto reaches = [&window](const Rational& start, const Rational& end) {
            return !window || (window->from < end && start < window->to);
        };
        for (std::size_t i = 0; i < track.clips.size() && i < track.shown.size(); ++i)
            for (const TimelineSpan& part : track.shown[i])
                if (reaches(part.start, part.end)) parts_.push_back({part.start, part.end, i});
        std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) { return a.start < b.start; });
        // Running maximum of the ends, so the first part that may reach past a time is found by binary search
        // even if parts of different clips overlapped.
        reach_.reserve(parts_.size());
        for (const Part& part : parts_) reach_.push_back(reach_.empty() ? part.end : std::max(reach_.back(), part.end));
        // Planned transitions do not overlap, so one ending before the window never holds a span inside it, nor
        // does one starting after it.
        for (const PlannedTransition& transition : track.transitions)
            if (reaches(transition.start, transition.end())) transitions_.push_back(&transition);
        std::sort(transitions_.begin(), transitions_.end(),
                  [](const PlannedTransition* a, const PlannedTransition* b) { return a->start < b->start; });
    }

    // The transition whose range holds the span, or null. Planned transitions do not overlap, so only the
    // last one starting at or before the span can hold it.
    const PlannedTransition* transitionOver(const Rational& spanStart, const Rational& spanEnd) const {
        const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), spanStart,
                                            [](const Rational& time, const PlannedTransition* t) { return time < t->start; });
        if (after == transitions_.begin()) return nullptr;
        const PlannedTransition* transition = *std::prev(after);
        return spanEnd <= transition->end() ? transition : nullptr;
    }

    // The indices of the clips with a shown part overlapping the span, in clip order, each once.
    std::vector<std::size_t> clipsOver(const Rational& spanStart, const Rational& spanEnd) const {
        std::vector<std::size_t> found;
        auto it = std::upper_bound(reach_.begin(), reach_.end(), spanStart,
                                   [](const Rational& time, const Rational& reach) { return time < reach; });
        for (auto part = parts_.begin() + (it - reach_.begin()); part != parts_.end() && part->start < spanEnd; ++part)
            if (spanStart < part->end) found.push_back(part->clip);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    const PlannedVideoTrack& track() const { return track_; }

private:
    struct Part {
        Rational start;
        Rational end;
        std::size_t clip;
    };
    const PlannedVideoTrack& track_;
    std::vector<Part> parts_;
    std::vector<Rational> reach_;
    std::vector<const PlannedTransition*> transitions_;
};

void addTrackLayers(const TrackIndex& index, const Rational& spanStart, const Rational& spanEnd, SpanPlan& plan) {
    const PlannedVideoTrack& track = index.track();
    if (const PlannedTransition* transition = index.transitionOver(spanStart, spanEnd)) {
        const ClipBuildData& outgoing = *track.clips[transition->outgoing];
        const ClipBuildData& incoming = *track.clips[transition->incoming];
        const bool beforeCut = spanEnd <= transition->cut;
        const CompositionTrackID fromTrack = beforeCut ? track.trackID : transition->handleTrackID;
        const CompositionTrackID toTrack = beforeCut ? transition->handleTrackID : track.trackID;
        plan.add(layerFor(outgoing, fromTrack));
        plan.add(layerFor(incoming, toTrack));
        plan.transitions.push_back({transition->type, transition->start, transition->duration, fromTrack, toTrack});
        // Other clips of the track cannot lie inside the transition: they would overlap its two clips.
        return;
    }
    for (const std::size_t i : index.clipsOver(spanStart, spanEnd))
        plan.add(layerFor(*track.clips[i], track.trackID, i < track.offline.size() && track.offline[i]));
}

// The instructions of the spans between consecutive `boundaries` from `first` up to `last` (indices).
void planSpans(const std::vector<TrackIndex>& indices, const std::vector<Rational>& boundaries, std::size_t first,
               std::size_t last, PlannedInstructions& instructions) {
    for (std::size_t i = first; i < last && i + 1 < boundaries.size(); ++i) {
        const Rational& spanStart = boundaries[i];
        const Rational& spanEnd = boundaries[i + 1];
        SpanPlan plan;
        for (const TrackIndex& index : indices) addTrackLayers(index, spanStart, spanEnd, plan);
        if (plan.layers.empty()) continue;
        const Platform::Media::MediaTimeRange range{spanStart.mediaTime(), (spanEnd - spanStart).mediaTime()};
        instructions.push_back(std::make_shared<CompositorInstruction>(range, std::move(plan.trackIDs),
                                                                       std::move(plan.layers),
                                                                       std::move(plan.transitions)));
    }
}

std::vector<TrackIndex> trackIndices(const PlannedTracks& tracks, const std::optional<ReplanWindow>& window = {}) {
    std::vector<TrackIndex> indices;
    indices.reserve(tracks.size());
    for (const PlannedVideoTrack* track : tracks) indices.emplace_back(*track, window);
    return indices;
}

}  // namespace

PlannedInstructions planInstructions(const PlannedTracks& tracks) {
    PlannedInstructions instructions;
    const std::vector<Rational> boundaries = sortedBoundaries(tracks);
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
    const std::vector<Rational> boundaries = boundariesWithin(tracks, *window);

    PlannedInstructions instructions;
    instructions.reserve(previous.size() + 16);
    const auto startOf = [](const auto& instruction) { return Rational(instruction->timeRange().start); };
    const auto endOf = [](const auto& instruction) { return Rational(instruction->timeRange().end()); };
    auto kept = previous.begin();
    if (!window->fromTheStart) {
        kept = std::partition_point(kept, previous.end(), [&](const auto& i) { return endOf(i) <= window->from; });
        instructions.insert(instructions.end(), previous.begin(), kept);
    }
    planSpans(trackIndices(tracks, window), boundaries, 0, boundaries.size() - 1, instructions);
    if (!window->toTheEnd) {
        kept = std::partition_point(kept, previous.end(), [&](const auto& i) { return startOf(i) < window->to; });
        instructions.insert(instructions.end(), kept, previous.end());
    }
    return instructions;
}

}  // namespace RenderEngine
