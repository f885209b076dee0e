#include "RenderEngine/InstructionPlanner.h"

#include <algorithm>

#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Media::CompositionTrackID;
using ClipBuildData = CompositionBuilder::ClipBuildData;

namespace {

std::vector<Rational> sortedBoundaries(const PlannedTracks& tracks) {
    std::vector<Rational> boundaries;
    for (const PlannedVideoTrack* plannedTrack : tracks) {
        const PlannedVideoTrack& track = *plannedTrack;
        for (const std::vector<TimelineSpan>& spans : track.shown)
            for (const TimelineSpan& span : spans) {
                boundaries.push_back(span.start);
                boundaries.push_back(span.end);
            }
        for (const PlannedTransition& transition : track.transitions) {
            boundaries.push_back(transition.start);
            boundaries.push_back(transition.end());
        }
    }
    std::erase_if(boundaries, [](const Rational& r) { return !r.isValid(); });
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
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
// search instead of a scan of the whole track.
class TrackIndex {
public:
    explicit TrackIndex(const PlannedVideoTrack& track) : track_(track) {
        for (std::size_t i = 0; i < track.clips.size() && i < track.shown.size(); ++i)
            for (const TimelineSpan& part : track.shown[i]) parts_.push_back({part.start, part.end, i});
        std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) { return a.start < b.start; });
        // Running maximum of the ends, so the first part that may reach past a time is found by binary search
        // even if parts of different clips overlapped.
        reach_.reserve(parts_.size());
        for (const Part& part : parts_) reach_.push_back(reach_.empty() ? part.end : std::max(reach_.back(), part.end));
        for (const PlannedTransition& transition : track.transitions) transitions_.push_back(&transition);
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

std::vector<TrackIndex> trackIndices(const PlannedTracks& tracks) {
    std::vector<TrackIndex> indices;
    indices.reserve(tracks.size());
    for (const PlannedVideoTrack* track : tracks) indices.emplace_back(*track);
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
    const std::vector<Rational> boundaries = sortedBoundaries(tracks);
    if (boundaries.empty()) return {};
    const auto before = std::lower_bound(boundaries.begin(), boundaries.end(), changedFrom);
    const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), changedTo);
    const std::size_t first = before == boundaries.begin() ? 0 : static_cast<std::size_t>(before - boundaries.begin()) - 1;
    const std::size_t last = after == boundaries.end() ? boundaries.size() - 1 : static_cast<std::size_t>(after - boundaries.begin());
    const Rational& replannedFrom = boundaries[first];
    const Rational& replannedTo = boundaries[last];
    const bool fromTheStart = before == boundaries.begin();
    const bool toTheEnd = after == boundaries.end();

    PlannedInstructions instructions;
    instructions.reserve(previous.size() + 16);
    const auto startOf = [](const auto& instruction) { return Rational(instruction->timeRange().start); };
    const auto endOf = [](const auto& instruction) { return Rational(instruction->timeRange().end()); };
    auto kept = previous.begin();
    if (!fromTheStart)
        for (; kept != previous.end() && endOf(*kept) <= replannedFrom; ++kept) instructions.push_back(*kept);
    planSpans(trackIndices(tracks), boundaries, first, last, instructions);
    if (!toTheEnd) {
        kept = std::partition_point(kept, previous.end(), [&](const auto& i) { return startOf(i) < replannedTo; });
        instructions.insert(instructions.end(), kept, previous.end());
    }
    return instructions;
}

}  // namespace RenderEngine
