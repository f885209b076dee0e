#include "RenderEngine/InstructionPlanner.h"

#include <algorithm>

#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Media::CompositionTrackID;
using ClipBuildData = CompositionBuilder::ClipBuildData;

namespace {

std::vector<Rational> sortedBoundaries(const std::vector<PlannedVideoTrack>& tracks) {
    std::vector<Rational> boundaries;
    for (const PlannedVideoTrack& track : tracks) {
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

bool covers(const std::vector<TimelineSpan>& shown, const Rational& spanStart, const Rational& spanEnd) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const TimelineSpan& part) { return part.start < spanEnd && spanStart < part.end; });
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

// The transition of `track` whose range holds the span, or null.
const PlannedTransition* transitionOver(const PlannedVideoTrack& track, const Rational& spanStart,
                                        const Rational& spanEnd) {
    for (const PlannedTransition& transition : track.transitions)
        if (transition.start <= spanStart && spanEnd <= transition.end()) return &transition;
    return nullptr;
}

void addTrackLayers(const PlannedVideoTrack& track, const Rational& spanStart, const Rational& spanEnd, SpanPlan& plan) {
    if (const PlannedTransition* transition = transitionOver(track, spanStart, spanEnd)) {
        const ClipBuildData& outgoing = track.clips[transition->outgoing];
        const ClipBuildData& incoming = track.clips[transition->incoming];
        const bool beforeCut = spanEnd <= transition->cut;
        const CompositionTrackID fromTrack = beforeCut ? track.trackID : transition->handleTrackID;
        const CompositionTrackID toTrack = beforeCut ? transition->handleTrackID : track.trackID;
        plan.add(layerFor(outgoing, fromTrack));
        plan.add(layerFor(incoming, toTrack));
        plan.transitions.push_back({transition->type, transition->start, transition->duration, fromTrack, toTrack});
        // Other clips of the track cannot lie inside the transition: they would overlap its two clips.
        return;
    }
    for (std::size_t i = 0; i < track.clips.size() && i < track.shown.size(); ++i)
        if (covers(track.shown[i], spanStart, spanEnd))
            plan.add(layerFor(track.clips[i], track.trackID, i < track.offline.size() && track.offline[i]));
}

}  // namespace

std::vector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>> planInstructions(
    const std::vector<PlannedVideoTrack>& tracks) {
    std::vector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>> instructions;
    const std::vector<Rational> boundaries = sortedBoundaries(tracks);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const Rational& spanStart = boundaries[i];
        const Rational& spanEnd = boundaries[i + 1];
        SpanPlan plan;
        for (const PlannedVideoTrack& track : tracks) addTrackLayers(track, spanStart, spanEnd, plan);
        if (plan.layers.empty()) continue;
        const Platform::Media::MediaTimeRange range{spanStart.mediaTime(), (spanEnd - spanStart).mediaTime()};
        instructions.push_back(std::make_shared<CompositorInstruction>(range, std::move(plan.trackIDs),
                                                                       std::move(plan.layers),
                                                                       std::move(plan.transitions)));
    }
    return instructions;
}

}  // namespace RenderEngine
