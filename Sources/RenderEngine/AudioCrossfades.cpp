#include "RenderEngine/AudioCrossfades.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "RenderEngine/TrackBuilding.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Media::CrossfadeSide;
using Platform::Media::MediaTimeRange;

namespace {

// One transition's crossfade: around `cut`, from `before` ahead of it (the incoming clip's head) to `after`
// past it (the outgoing clip's tail); `half` is half the transition, the span the picture takes on either side.
struct Crossfade {
    const SoundedClip* outgoing = nullptr;
    const SoundedClip* incoming = nullptr;
    Rational cut, half, before, after;
};

// How much timeline time of `clip`'s source lies between the source times `from` and `to` at its speed; nothing
// for a clip without a linear, exact speed.
std::optional<Rational> timelineLength(const CompositionBuilder::ClipBuildData& clip, const Rational& from,
                                       const Rational& to) {
    const auto at = linearSourceTime(clip, Rational::zero());
    const auto oneSecondOn = linearSourceTime(clip, Rational(1, 1));
    if (!at || !oneSecondOn) return std::nullopt;
    const Rational length = (to - from) / (*oneSecondOn - *at);
    if (!length.isValid()) return std::nullopt;
    return std::max(length, Rational::zero());
}

// The crossfade of `transition` between `first` and `second` (either way round) when their sound can be blended.
std::optional<Crossfade> crossfadeOf(const EffectsEngine::TransitionInstance& transition, const SoundedClip* first,
                                     const SoundedClip* second) {
    if (!first || !second || first->clip == second->clip) return std::nullopt;
    if (second->clip->endTime() == first->clip->startTime) std::swap(first, second);
    const auto& outgoing = *first->clip;
    const auto& incoming = *second->clip;
    Crossfade crossfade{first, second, outgoing.endTime(), transition.duration() / Rational(2, 1), {}, {}};
    if (!(crossfade.half > Rational::zero()) || crossfade.cut != incoming.startTime) return std::nullopt;
    if (crossfade.half > outgoing.duration() || crossfade.half > incoming.duration()) return std::nullopt;
    // The sound there is beyond the cut: the incoming clip's from the start of its media, the outgoing one's up to
    // the end of its sound.
    const auto headEnd = linearSourceTime(incoming, Rational::zero());
    const auto tailStart = linearSourceTime(outgoing, outgoing.duration());
    if (!headEnd || !tailStart) return std::nullopt;
    const auto head = timelineLength(incoming, Rational::zero(), *headEnd);
    const auto tail = timelineLength(outgoing, *tailStart, Rational(first->soundDuration));
    if (!head || !tail) return std::nullopt;
    crossfade.before = std::min(crossfade.half, *head);
    crossfade.after = std::min(crossfade.half, *tail);
    if (!(crossfade.before + crossfade.after > Rational::zero())) return std::nullopt;
    return crossfade;
}

MediaTimeRange rangeOf(const Rational& start, const Rational& duration) {
    return {start.mediaTime(), duration.mediaTime()};
}

}  // namespace

void addCrossfades(const std::vector<EffectsEngine::TransitionInstance>& transitions,
                   const std::vector<SoundedClip>& clips, float trackVolume, BuiltAudioTrack& built) {
    if (transitions.empty() || clips.empty()) return;
    // The first clip with an id, as the picture finds it.
    std::unordered_map<Platform::Core::Uuid, const SoundedClip*> byID;
    byID.reserve(clips.size());
    for (const SoundedClip& clip : clips) byID.try_emplace(clip.clip->clipID, &clip);
    const auto sounded = [&](const Platform::Core::Uuid& id) -> const SoundedClip* {
        const auto found = byID.find(id);
        return found == byID.end() ? nullptr : found->second;
    };
    // In the track's order, each taken unless it overlaps one taken before it. The spans by start: they never
    // overlap, so of those starting before a span ends the last reaches furthest.
    std::map<Rational, Rational> taken;
    std::vector<Crossfade> crossfades;
    for (const EffectsEngine::TransitionInstance& transition : transitions) {
        const auto crossfade = crossfadeOf(transition, sounded(transition.clipAID()), sounded(transition.clipBID()));
        if (!crossfade) continue;
        const Rational start = crossfade->cut - crossfade->half;
        const Rational end = crossfade->cut + crossfade->half;
        const auto after = taken.lower_bound(end);
        if (after != taken.begin() && start < std::prev(after)->second) continue;
        taken.emplace(start, end);
        crossfades.push_back(*crossfade);
    }
    // In time order, so their handles lie on the handle track in order.
    std::sort(crossfades.begin(), crossfades.end(), [](const auto& a, const auto& b) { return a.cut < b.cut; });
    for (const Crossfade& crossfade : crossfades) {
        const auto& outgoing = *crossfade.outgoing;
        const auto& incoming = *crossfade.incoming;
        const float outgoingVolume = outgoing.clip->volume * trackVolume;
        const float incomingVolume = incoming.clip->volume * trackVolume;
        // The progress at the cut, of a crossfade running from `before` ahead of it to `after` past it.
        const double atCut = crossfade.before.seconds() / (crossfade.before + crossfade.after).seconds();
        if (crossfade.before > Rational::zero()) {
            const auto head = clipSegment(*incoming.clip, incoming.media, Rational::zero() - crossfade.before,
                                          crossfade.before, crossfade.cut - crossfade.before);
            if (head) built.handleSegments.push_back(*head);
            const auto range = rangeOf(crossfade.cut - crossfade.before, crossfade.before);
            built.volume.setCrossfade(outgoingVolume, CrossfadeSide::fadingOut, 0.0, atCut, range);
            built.handleVolume.setCrossfade(incomingVolume, CrossfadeSide::fadingIn, 0.0, atCut, range);
        }
        if (crossfade.after > Rational::zero()) {
            const auto tail =
                clipSegment(*outgoing.clip, outgoing.media, outgoing.clip->duration(), crossfade.after, crossfade.cut);
            if (tail) built.handleSegments.push_back(*tail);
            const auto range = rangeOf(crossfade.cut, crossfade.after);
            built.volume.setCrossfade(incomingVolume, CrossfadeSide::fadingIn, atCut, 1.0, range);
            built.handleVolume.setCrossfade(outgoingVolume, CrossfadeSide::fadingOut, atCut, 1.0, range);
        }
    }
    built.crossfades = !crossfades.empty();
}

}  // namespace RenderEngine
