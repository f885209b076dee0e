/*
 * Hashes what a composed frame is made from into one key by feeding a single HashFeeder in a fixed
 * order: time and output setup, then each layer, then each transition. The layers and transitions
 * come from the instruction at that time, the media details from the composition's segments. The
 * order and number of fed values are part of the key, so changing either changes the resulting
 * keys.
 */
#include "RenderEngine/ComposedFrameKey.h"

#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/RenderPlan.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;

std::optional<FrameHash> composedFrameKey(const Platform::Media::Composition& composition,
                                          const Platform::Media::VideoComposition& videoComposition,
                                          const HDRConfiguration& compositorConfiguration,
                                          const Rational& compositionTime) {
    if (!compositionTime.isValid()) return std::nullopt;
    const Platform::Core::MediaTime time = compositionTime.mediaTime();
    // A missing instruction and one of another type both end as null here, so a single test covers
    // them.
    const auto instruction =
        std::dynamic_pointer_cast<const CompositorInstruction>(videoComposition.instructionAt(time));
    if (!instruction) return std::nullopt;

    HashFeeder feeder;
    feeder.rational(compositionTime);
    feeder.i64(videoComposition.renderWidth);
    feeder.i64(videoComposition.renderHeight);
    feeder.i64(static_cast<std::int64_t>(compositorConfiguration.colorSpace));
    feeder.i64(static_cast<std::int64_t>(compositorConfiguration.transferFunction));
    feeder.u64(compositorConfiguration.pixelFormat);
    std::vector<std::uint64_t> revisions;
    for (const LayerInstruction& layer : instruction->layerInstructions()) {
        // One graded layer, by its own grade or an enclosing one, denies the whole frame a key.
        if (layer.grade || gradedByEnclosing(layer.enclosingEffects)) return std::nullopt;
        RenderLayer planned;
        planned.clipID = layer.clipID;
        planned.opacity = layer.opacity;
        planned.blendMode = layer.blendMode;
        // Time within the clip: a clip starting at 10 s gives 2 s at composition time 12 s. The
        // enclosing effects are handed the composition time as well.
        const Rational clipTime = compositionTime - layer.clipStart;
        // The vector is shared by all layers, so it is emptied to keep one layer's revisions out
        // of the next one's count.
        revisions.clear();
        planned.effectStackHash =
            effectStackHash(layer.effectStack.get(), layer.enclosingEffects, clipTime, compositionTime, &revisions);
        // The count goes first so that neighbouring lists cannot run together: {1} and {1, 2}
        // already differ in their first fed value.
        feeder.u64(revisions.size());
        for (const std::uint64_t revision : revisions) feeder.u64(revision);
        // What the layer reads: the media file, its track and the source time (speed and ramps included).
        feeder.i64(layer.trackID);
        const Platform::Media::CompositionTrack* track = composition.track(layer.trackID);
        const Platform::Media::CompositionSegment* segment = track ? track->segmentAt(time) : nullptr;
        // Without media the source time keeps its default, and the text fed instead tells a named
        // offline clip from an empty stretch.
        if (segment && segment->asset) {
            const Platform::Core::MediaTime source = segment->sourceTime(time);
            planned.sourceTime = Rational(source.value, source.timescale);
            feeder.text(segment->asset->path().native());
            feeder.i64(segment->sourceTrack);
        } else {
            feeder.text(layer.offlineName ? "offline:" + *layer.offlineName : std::string("no media"));
        }
        // Fed last because `planned` is complete only once the source time is known.
        planned.feed(feeder);
    }
    for (const TransitionInfo& transition : instruction->transitions()) {
        feeder.i64(static_cast<std::int64_t>(transition.type.kind()));
        // An absent direction still feeds a value, -1, so each transition contributes the same
        // number of values.
        feeder.i64(transition.type.direction() ? static_cast<std::int64_t>(*transition.type.direction()) : -1);
        feeder.f64(transition.progress(compositionTime));
        feeder.i64(transition.fromTrackID);
        feeder.i64(transition.toTrackID);
    }
    return FrameHash{Platform::Core::Uuid(), compositionTime, feeder.result()};
}

}  // namespace RenderEngine
