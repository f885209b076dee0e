/*
 * Turns video and audio track records into a composition, its compositor instructions and an audio
 * mix, reusing the previous build's work when a cache is given. The cache's contents are taken out
 * first and its media states checked; then each track is reused, patched or built, video before
 * audio, and its segments are placed on newly added composition tracks. Instructions are planned
 * once every video track stands, over everything or only the changed stretch. Refilling the cache
 * is the last step before the result is returned. buildPlayerItem runs the same build and wraps
 * its result for playback.
 */
#include "RenderEngine/CompositionBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <string>

#include "CoreMediaPlus/ExactSpeed.h"
#include "Platform/Media/MediaError.h"
#include "RenderEngine/ClipVisibility.h"
#include "RenderEngine/ComposedFrameKey.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/FrameCache.h"
#include "RenderEngine/InstructionPlanner.h"
#include "RenderEngine/PlaybackFrameReuse.h"
#include "RenderEngine/TrackBuilding.h"
#include "RenderEngine/VideoCompositor.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Task;
using Platform::Media::Composition;
using Platform::Media::CompositionSegment;
using Platform::Media::CompositionTrackID;
using Platform::Media::MediaAsset;
using Platform::Media::MediaKind;
using Platform::Media::MediaTimeRange;
using ClipBuildData = CompositionBuilder::ClipBuildData;
using TrackBuildData = CompositionBuilder::TrackBuildData;
using SharedTrackBuildData = CompositionBuilder::SharedTrackBuildData;

namespace {

// Places a track's segments: those an earlier build placed on its track `earlierTrackID` when the track is
// reused (copied as they are, checked when first placed), those with the patch's segments in place of the ones it
// replaces when the track was patched, else the ones just built, leaving the vector empty.
void placeSegments(Composition& composition, CompositionTrackID trackID, std::vector<CompositionSegment>& built,
                   const Composition* earlier, CompositionTrackID earlierTrackID,
                   std::optional<std::pair<std::size_t, std::size_t>> patch = std::nullopt) {
    // A patch has meaning only against an earlier composition, so both are required. With first 3
    // and last 5, earlier segments 3 and 4 give way to the built ones.
    if (earlier && patch)
        composition.copySegments(trackID, *earlier, earlierTrackID, patch->first, patch->second, std::move(built));
    else if (earlier) composition.copySegments(trackID, *earlier, earlierTrackID);
    else composition.insertSegments(trackID, std::move(built));
    // A moved-from vector has no guaranteed content and the plain copy leaves it untouched, so
    // clearing it gives all three branches the same end state.
    built.clear();
}

// Whether a built audio track has sound to give: media with sound placed on it, an offline clip (silence in its
// place), or a heard clip of a silenced track (its sound kept out, not absent). A track whose clips' files have no
// sound has only time without media.
bool givesSound(const BuiltAudioTrack& built, const Platform::Media::CompositionTrack& placed) {
    if (!built.offline.empty()) return true;
    // A silenced track is judged by its records, not by what was placed: one enabled clip is
    // enough.
    if (built.silent) return std::ranges::any_of(built.records->clips, &ClipBuildData::isEnabled);
    return std::ranges::any_of(placed.segments,
                               [](const CompositionSegment& segment) { return segment.asset != nullptr; });
}

// The media of each of `tracks`: a track handed over as the very same records as the previous build's track
// at its place names what that one named, so only the others' clips are looked over.
template <typename Built>
std::vector<TrackMedia> mediaOfTracks(const std::vector<SharedTrackBuildData>& tracks,
                                      const std::vector<Built>& before) {
    // Tracks are paired by index and the result keeps their order, because buildComposition later
    // moves each entry into the built track of the same index. A changed track starts from the
    // earlier counts and both sets of records; one without a predecessor is counted from scratch.
    std::vector<TrackMedia> media;
    media.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (i < before.size() && before[i].records == tracks[i]) media.push_back(before[i].media);
        else if (i < before.size() && before[i].records)
            media.push_back(mediaAfterEdit(before[i].media, *before[i].records, *tracks[i]));
        else media.push_back(mediaOf(*tracks[i]));
    return media;
}

// What the previous build found about each media file named in `trackMedia` still holds.
Task<bool> sameMedia(const std::vector<TrackMedia>& trackMedia, const CompositionBuildCache& previous,
                     BuildMedia& media, std::map<std::shared_ptr<const MediaAsset>, BuiltMediaState>& states) {
    // The loop runs on after a difference is found, because `states` has to describe every named
    // file for the cache this build leaves behind.
    bool same = true;
    for (const TrackMedia& track : trackMedia)
        for (const auto& [asset, clips] : track) {
            // The video and audio passes share `states`, so a file used by both is examined once;
            // a difference in it was already reported by the first pass.
            if (states.contains(asset)) continue;
            // A file that cannot be resolved keeps this default state: no path, no durations,
            // unreadable. If it was equally missing last time the states compare equal, and reuse
            // stays possible.
            BuiltMediaState state;
            if (const auto resolved = co_await media.resolved(asset)) {
                state.resolvedPath = resolved->path();
                state.videoDuration = media.duration(resolved, MediaKind::video);
                state.audioDuration = media.duration(resolved, MediaKind::audio);
                state.readable = media.readable(resolved);
            }
            const auto known = previous.media.find(asset);
            // A file the previous build did not know is no change in itself: a track that now
            // names it has different records and is patched or built for that reason.
            if (known != previous.media.end() && !(known->second == state)) same = false;
            states.emplace(asset, std::move(state));
        }
    co_return same;
}

}  // namespace

namespace {

// Gives each track its own shared, immutable record object, which a cache can keep without copying
// the clips. The objects are new on each call, so tracks passed this way are recognised by
// comparing their contents, not by pointer.
std::vector<SharedTrackBuildData> shared(std::vector<TrackBuildData> tracks) {
    std::vector<SharedTrackBuildData> result;
    result.reserve(tracks.size());
    for (TrackBuildData& track : tracks) result.push_back(std::make_shared<const TrackBuildData>(std::move(track)));
    return result;
}

}  // namespace

Task<CompositionBuilder::CompositionResult> CompositionBuilder::buildComposition(
    std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache, Purpose purpose) {
    co_return co_await buildComposition(shared(std::move(videoTracks)), shared(std::move(audioTracks)), renderSize,
                                        frameDuration, cache, purpose);
}

Task<CompositionBuilder::CompositionResult> CompositionBuilder::buildComposition(
    std::vector<SharedTrackBuildData> videoTracks, std::vector<SharedTrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache, Purpose purpose) {
    auto composition = std::make_shared<Composition>();
    BuildMedia media(urlResolver, purpose);
    // A build that fails half-way leaves the cache empty: the next one builds everything.
    CompositionBuildCache previous;
    if (cache) std::swap(previous, *cache);
    std::map<std::shared_ptr<const MediaAsset>, BuiltMediaState> mediaStates;
    // The previous composition is required as well, because reused and patched tracks copy their
    // segments from it.
    bool reusable = cache && !previous.isEmpty() && previous.composition;
    std::vector<TrackMedia> videoMedia, audioMedia;
    if (cache) {
        videoMedia = mediaOfTracks(videoTracks, previous.videoTracks);
        audioMedia = mediaOfTracks(audioTracks, previous.audioTracks);
        // Both passes are awaited into variables before being combined; joined with && in one
        // expression, a difference in the video media would skip the audio pass and leave
        // `mediaStates` incomplete.
        const bool videoSame = co_await sameMedia(videoMedia, previous, media, mediaStates);
        const bool audioSame = co_await sameMedia(audioMedia, previous, media, mediaStates);
        reusable = reusable && videoSame && audioSame;
    }
    // Instructions are planned again only around what changed, while every track keeps its composition ids.
    bool replanEverySpan = !reusable || videoTracks.size() != previous.videoTracks.size();
    // Grows to span the changes of all video tracks; still empty after the loop, it means that the
    // previous instructions hold as they are.
    std::optional<std::pair<Rational, Rational>> changed;
    std::size_t rebuiltTracks = 0;

    std::vector<BuiltVideoTrack> builtVideo;
    builtVideo.reserve(videoTracks.size());
    std::set<std::string> offline;
    for (std::size_t i = 0; i < videoTracks.size(); ++i) {
        // Null rules out both reuse and patching for this track, for instance at index 2 when the
        // previous build had two video tracks.
        BuiltVideoTrack* before = reusable && i < previous.videoTracks.size() ? &previous.videoTracks[i] : nullptr;
        // The old ids are read now because a reused track is moved out of `before` and then given
        // its new id. Zero stands for no earlier track or no handle track.
        const auto oldTrackID = before ? before->planned.trackID : 0;
        const auto oldHandleTrackID =
            before && !before->planned.transitions.empty() ? before->planned.transitions.front().handleTrackID : 0;
        const bool reused = before && sameTrackRecords(before->records, videoTracks[i]);
        // (Not a conditional expression: a co_await inside one is miscompiled by some compilers.)
        BuiltVideoTrack built;
        if (reused) {
            built = std::move(*before);
        } else {
            std::optional<BuiltVideoTrack> patched;
            // A patch is tried only when there is an earlier track, and no value back means
            // building it whole. The records are moved out of `videoTracks` only in that fallback,
            // so the patch attempt still finds them.
            if (before) patched = co_await patchVideoTrack(*before, *previous.composition, videoTracks[i], media);
            if (patched) built = std::move(*patched);
            else built = co_await buildVideoTrack(std::move(videoTracks[i]), media);
            // Patched tracks count as rebuilt too; only those kept unchanged are left out.
            ++rebuiltTracks;
        }
        PlannedVideoTrack& planned = built.planned;
        planned.trackID = composition->addTrack(MediaKind::video);
        // A patched track needs the previous composition just as a reused one does, since
        // `segments` then holds only the replacements.
        const Composition* earlier = reused || built.patch ? previous.composition.get() : nullptr;
        std::optional<std::pair<std::size_t, std::size_t>> patch, handlesPatch;
        if (built.patch) {
            patch.emplace(built.patch->first, built.patch->last);
            handlesPatch.emplace(built.patch->handlesFirst, built.patch->handlesLast);
        }
        placeSegments(*composition, planned.trackID, built.segments, earlier, oldTrackID, patch);
        CompositionTrackID handleTrack = 0;
        // A handle track exists only for a track with transitions and is added right after its own
        // track, so gaining or losing the first transition also changes the order in which later
        // tracks are added.
        if (!planned.transitions.empty()) {
            handleTrack = composition->addTrack(MediaKind::video);
            // Every transition of a track names its handle track; they change together, when track ids change.
            if (std::as_const(planned.transitions).front().handleTrackID != handleTrack)
                for (PlannedTransition& transition : planned.transitions) transition.handleTrackID = handleTrack;
            // With no handle track before, there is nothing to copy from: the earlier composition
            // is withheld, and placeSegments inserts the handle segments whole, ignoring the patch
            // indexes.
            const bool wholeHandles = built.patch && built.patch->wholeHandles;
            placeSegments(*composition, handleTrack, built.handleSegments, wholeHandles ? nullptr : earlier,
                          oldHandleTrackID, handlesPatch);
        }
        // The indexes refer to the previous composition and are used up. Left set in the cache,
        // they would make a later reuse of this track cut out that stretch again with nothing to
        // put in its place.
        built.patch.reset();
        // Kept instructions name tracks by id, so they are usable only while the ids stay the
        // same. A track's first transition already breaks that, as its old handle id is 0.
        if (planned.trackID != oldTrackID || handleTrack != oldHandleTrackID) replanEverySpan = true;
        // A reused track places what it did before and so has no changed range; its `before` has
        // also been moved from by now.
        if (!replanEverySpan && !reused)
            if (const auto range = changedRange(before->planned, planned)) {
                // The first range seeds the union, which min and max then widen. Changes at 2–5 s
                // and 8–9 s give 2–9 s, so the untouched gap between them is planned again too.
                if (!changed) changed = range;
                changed->first = std::min(changed->first, range->first);
                changed->second = std::max(changed->second, range->second);
            }
        for (const auto& [name, clips] : built.offline) offline.insert(name);
        // The media lists are filled only when a cache is given, so without one there is no entry
        // to move.
        if (cache) built.media = std::move(videoMedia[i]);
        builtVideo.push_back(std::move(built));
    }

    std::shared_ptr<Platform::Media::AudioMix> audioMix;
    bool holdsSound = false;
    std::vector<BuiltAudioTrack> builtAudio;
    builtAudio.reserve(audioTracks.size());
    std::vector<bool> audioReused;  // kept whole from the previous build, handle track included
    // Settled before the loop because a solo track silences others at any index, and because the
    // loop moves entries out of `audioTracks`.
    const bool anySolo = std::any_of(audioTracks.begin(), audioTracks.end(), [](const auto& t) { return t->isSolo; });
    for (std::size_t i = 0; i < audioTracks.size(); ++i) {
        // Created with the first audio track, so a build without audio tracks returns a null mix.
        if (!audioMix) audioMix = std::make_shared<Platform::Media::AudioMix>();
        // Mute wins over solo: a track with both set is silent.
        const bool silent = audioTracks[i]->isMuted || (anySolo && !audioTracks[i]->isSolo);
        BuiltAudioTrack* before = reusable && i < previous.audioTracks.size() ? &previous.audioTracks[i] : nullptr;
        BuiltAudioTrack built;
        const Composition* earlier = nullptr;
        CompositionTrackID earlierTrackID = 0;
        // Silence is compared apart from the records, since switching solo on another track can
        // change it while this track's own records stay the same.
        audioReused.push_back(before && before->silent == silent && sameTrackRecords(before->records, audioTracks[i]));
        if (audioReused.back()) {
            built = std::move(*before);
            earlier = previous.composition.get();
            // At this point the id still belongs to the previous composition; it is replaced once
            // the segments' new track is added.
            earlierTrackID = built.trackID;
        } else {
            std::optional<BuiltAudioTrack> patched;
            if (before)
                patched = co_await patchAudioTrack(*before, *previous.composition, audioTracks[i], silent, media);
            if (patched) {
                built = std::move(*patched);
                earlier = previous.composition.get();
                earlierTrackID = before->trackID;
            } else {
                built = co_await buildAudioTrack(std::move(audioTracks[i]), silent, media);
            }
            ++rebuiltTracks;
        }
        const CompositionTrackID trackID = composition->addTrack(MediaKind::audio);
        built.trackID = trackID;
        // The mix is new for each build and keyed by the new ids, so reused tracks have to enter
        // their volume and pan again.
        audioMix->trackVolumes[trackID] = built.volume;
        if (built.records->pan != 0.0f) audioMix->trackPans[trackID] = built.records->pan;
        std::optional<std::pair<std::size_t, std::size_t>> patch;
        if (built.patch) patch.emplace(built.patch->first, built.patch->last);
        built.patch.reset();
        placeSegments(*composition, trackID, built.segments, earlier, earlierTrackID, patch);
        for (const auto& [name, clips] : built.offline) offline.insert(name);
        // Asked only after placing, because `segments` is empty by then and the placed track is
        // what shows whether there is media.
        holdsSound = holdsSound || givesSound(built, *composition->track(trackID));
        if (cache) built.media = std::move(audioMedia[i]);
        builtAudio.push_back(std::move(built));
    }
    // The handle tracks of crossfades come after every audio track, so the i-th audio track of the composition
    // stays the i-th track handed in.
    for (std::size_t i = 0; i < builtAudio.size(); ++i) {
        BuiltAudioTrack& built = builtAudio[i];
        if (!built.crossfades) continue;
        const CompositionTrackID handleTrack = composition->addTrack(MediaKind::audio);
        // Handle segments are copied only for a track kept whole; a patched or rebuilt one brings
        // its full set. The handle id passed is still the old one and is overwritten next.
        placeSegments(*composition, handleTrack, built.handleSegments,
                      audioReused[i] ? previous.composition.get() : nullptr, built.handleTrackID);
        built.handleTrackID = handleTrack;
        audioMix->trackVolumes[handleTrack] = built.handleVolume;
        audioMix->trackHandles[built.trackID] = handleTrack;
    }

    PlannedTracks plannedTracks;
    plannedTracks.reserve(builtVideo.size());
    // These pointers lead into `builtVideo`, which must not grow or be handed to the cache until
    // the planning below is done.
    for (const BuiltVideoTrack& track : builtVideo) plannedTracks.push_back(&track.planned);
    PlannedInstructions instructions;
    // With the ids unchanged and no changed range, as after an edit to audio alone, the previous
    // instructions are taken over without planning.
    if (replanEverySpan) instructions = planInstructions(plannedTracks);
    else if (changed)
        instructions = replanInstructions(plannedTracks, previous.instructions, changed->first, changed->second);
    else instructions = std::move(previous.instructions);

    auto videoComposition = std::make_shared<Platform::Media::VideoComposition>();
    videoComposition->renderWidth = renderSize.width;
    videoComposition->renderHeight = renderSize.height;
    videoComposition->frameDuration = frameDuration.mediaTime();
    // Copied, because the cache takes the original below.
    videoComposition->instructions = instructions;
    // The configuration is captured by value, so a compositor made later gets the settings of this
    // build and does not depend on the builder still existing.
    videoComposition->makeCompositor = [configuration = compositorConfiguration] {
        return std::make_shared<VideoCompositor>(configuration);
    };
    if (cache) {
        cache->videoTracks = std::move(builtVideo);
        cache->audioTracks = std::move(builtAudio);
        cache->media = std::move(mediaStates);
        cache->instructions = std::move(instructions);
        // The cache shares this object with the result instead of copying it, so the next build
        // copies its kept segments from the very composition handed out here.
        cache->composition = composition;
        cache->rebuiltTracks = rebuiltTracks;
        cache->plannedEverySpan = replanEverySpan;
    }
    // The set has merged names that occur on several tracks, so each is listed once, in sorted
    // order.
    co_return CompositionResult{std::move(composition), std::move(videoComposition), std::move(audioMix),
                                std::vector<std::string>(offline.begin(), offline.end()), holdsSound};
}

Task<std::shared_ptr<Platform::Media::PlayerItem>> CompositionBuilder::buildPlayerItem(
    std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache) {
    co_return co_await buildPlayerItem(shared(std::move(videoTracks)), shared(std::move(audioTracks)), renderSize,
                                       frameDuration, cache);
}

Task<std::shared_ptr<Platform::Media::PlayerItem>> CompositionBuilder::buildPlayerItem(
    std::vector<SharedTrackBuildData> videoTracks, std::vector<SharedTrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache) {
    CompositionResult result =
        co_await buildComposition(std::move(videoTracks), std::move(audioTracks), renderSize, frameDuration, cache);
    // Frame keeping is added only for player items, and only when at least one store is set;
    // direct callers of buildComposition get the plain video composition.
    if ((playbackFrameCache || recentPlaybackFrames) && result.videoComposition)
        result.videoComposition =
            withKeptFrames(*result.videoComposition, playbackFrameCache, recentPlaybackFrames, compositorConfiguration);
    co_return std::make_shared<Platform::Media::PlayerItem>(
        std::move(result.composition), std::move(result.videoComposition), std::move(result.audioMix));
}

}  // namespace RenderEngine
