#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"

#include "OrvantaAPI/Playback/TrackSound.h"
#include "TimelineKit/TimeOrder.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace OrvantaAPI {

using Builder = RenderEngine::CompositionBuilder;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

using ClipRecords = std::vector<Builder::ClipBuildData>;
/// What one timeline clip shows, as layers bottom first; a compound clip gives one or more per nested
/// track, anything else one.
using Layers = std::vector<ClipRecords>;

// Compounds inside compounds are followed this deep; deeper ones (or a compound that holds itself) show
// as offline.
constexpr int maxNesting = 8;

struct RecordSources {
    const ImportedAssetTables& assets;
    const EffectStackStore& effectStacks;
    bool video;
    /// How much faster than their own timeline the compound clips around a nested clip play it (absent: 1),
    /// so the transitions between nested clips keep their place in nested time.
    std::map<Uuid, double>* compoundSpeeds = nullptr;
    const ColorGradingStore* grades = nullptr;
    /// What the records need of an imported asset, found once: thousands of clips share a few assets.
    struct AssetFacts {
        std::string name;
        /// Imported with a picture and without sound: its clips' sound would be silence only.
        bool withoutSound = false;
    };
    std::shared_ptr<std::unordered_map<Uuid, AssetFacts>> facts =
        std::make_shared<std::unordered_map<Uuid, AssetFacts>>();

    const AssetFacts& assetFacts(const Uuid& id) const {
        const auto [entry, added] = facts->try_emplace(id);
        if (added)
            if (const auto imported = assets.importedAsset(id))
                entry->second = {imported->name, imported->videoParams.has_value() && !imported->audioParams};
        return entry->second;
    }
    const std::string& assetName(const Uuid& id) const { return assetFacts(id).name; }
    /// Sound records of a video track whose picture shows: a clip whose media has no sound gets none (its
    /// picture keeps the composition as long as the edit, the gap is as silent, and no crossfade joins it).
    bool leavesOutSilentMedia = false;
    /// Whether the clip gets a record here.
    bool recorded(const TimelineKit::ClipModel& clip) const {
        return !leavesOutSilentMedia || !assetFacts(clip.sourceAssetID()).withoutSound;
    }
};

Builder::ClipBuildData clipRecord(const TimelineKit::ClipModel& clip, const RecordSources& from) {
    Builder::ClipBuildData record;
    record.clipID = clip.id();
    record.asset = from.assets.asset(clip.sourceAssetID());
    record.startTime = clip.startTime();
    record.sourceIn = clip.sourceIn();
    record.sourceOut = clip.sourceOut();
    record.isEnabled = clip.isEnabled();
    record.speed = clip.speed();
    record.speedRamp = clip.speedRamp();
    record.name = from.assetName(clip.sourceAssetID());
    if (from.video && from.effectStacks.hasEffects(clip.id()))
        record.effectStack = from.effectStacks.existingStack(clip.id());
    if (from.video && from.grades) record.grade = from.grades->snapshot(clip.id());
    return record;
}

// `offset` of source time scaled by the clip's speed (exact at normal speed).
Rational sourceOffset(const Builder::ClipBuildData& record, const Rational& offset) {
    if (record.speed == 1.0) return offset;
    return Rational::fromSeconds(offset.seconds() * record.speed, 600 * 1000);
}

// The part of `record` (in nested time) inside the stretch [from, to) a compound clip shows, placed on the
// outer timeline: nested time n shows at outerStart + (n − from) ÷ speed. Nothing when none of it is inside.
std::optional<Builder::ClipBuildData> window(Builder::ClipBuildData record, const Rational& from, const Rational& to,
                                             const Rational& outerStart, double speed) {
    const Rational start = std::max(record.startTime, from);
    const Rational end = std::min(record.endTime(), to);
    if (!(start < end)) return std::nullopt;
    if (start != record.startTime) {
        record.sourceIn = record.sourceIn + sourceOffset(record, start - record.startTime);
        record.speedRamp.reset();  // a ramp is laid out from the clip's own start
    }
    if (speed == 1.0) {
        record.sourceOut = record.sourceIn + (end - start);
        record.startTime = start + (outerStart - from);
        return record;
    }
    // Both ends go through one rounding, so nested clips that touch still touch on the outer timeline.
    const auto outerOffset = [&](const Rational& nested) {
        return Rational::fromSeconds(nested.seconds() / speed, 600 * 1000);
    };
    record.startTime = outerStart + outerOffset(start - from);
    const Rational outerEnd = outerStart + outerOffset(end - from);
    if (!(record.startTime < outerEnd)) return std::nullopt;
    record.sourceOut = record.sourceIn + (outerEnd - record.startTime);
    record.speed *= speed;
    record.speedRamp.reset();  // a nested ramp under a faster or slower compound plays at its clip's speed
    return record;
}

// Puts `more` above what `layers` holds from slot `base` on, slot by slot.
void mergeAt(Layers& layers, std::size_t base, Layers more) {
    if (layers.size() < base + more.size()) layers.resize(base + more.size());
    for (std::size_t i = 0; i < more.size(); ++i)
        for (auto& record : more[i]) layers[base + i].push_back(std::move(record));
}

Layers clipLayers(const TimelineKit::TimelineModel& timeline, const TimelineKit::ClipModel& clip,
                  const RecordSources& from, int depth);

// A multicam clip: the angle in effect at each time, cut at every switch inside the clip. Each piece keeps
// the placeholder's id and effects, so the clip looks the same whichever angle shows.
Layers multicamLayers(const TimelineKit::MulticamClipModel& multicam, const TimelineKit::ClipModel& clip,
                      const RecordSources& from) {
    std::vector<Rational> cuts = {clip.startTime()};
    for (const auto& change : multicam.angleSwitches())
        if (clip.startTime() < change.time && change.time < clip.endTime()) cuts.push_back(change.time);
    cuts.push_back(clip.endTime());
    ClipRecords pieces;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        Builder::ClipBuildData piece = clipRecord(clip, from);
        const auto angle = multicam.activeAngle(cuts[i]);
        piece.asset = angle ? from.assets.asset(angle->sourceAssetID) : nullptr;
        piece.name = angle ? angle->name : multicam.name();
        piece.speed = 1.0;
        piece.speedRamp.reset();
        piece.startTime = cuts[i];
        piece.sourceIn = (angle ? angle->sourceIn : Rational::zero()) + clip.sourceIn() + (cuts[i] - clip.startTime());
        piece.sourceOut = piece.sourceIn + (cuts[i + 1] - cuts[i]);
        pieces.push_back(std::move(piece));
    }
    return {std::move(pieces)};
}

// A compound clip: its nested timeline's video tracks, each a layer, or for sound all its tracks in one,
// showing the nested range the placeholder uses, at the placeholder's place and speed (a ramp on the
// placeholder by its average speed), under the placeholder's own effects.
Layers compoundLayers(const TimelineKit::TimelineModel& nested, const TimelineKit::ClipModel& clip,
                      const RecordSources& from, int depth) {
    const Rational duration = clip.duration();
    Rational used = clip.usedSourceRange().duration();
    if (!used.isValid() || !(Rational::zero() < used)) used = duration;
    const double speed = used == duration ? 1.0 : used.seconds() / duration.seconds();
    std::shared_ptr<const EffectsEngine::EffectStack> placeholderEffects;
    if (from.video && from.effectStacks.hasEffects(clip.id()))
        placeholderEffects = from.effectStacks.existingStack(clip.id());
    std::shared_ptr<const EffectsEngine::ColorGradingGraph> placeholderGrade;
    if (from.video && from.grades) placeholderGrade = from.grades->snapshot(clip.id());

    Layers layers;
    const auto addTrack = [&](const Platform::Core::Uuid& trackID) {
        Layers trackLayers;
        for (const auto& nestedClip : nested.clipsOnTrack(trackID)) {
            Layers shown = clipLayers(nested, *nestedClip, from, depth + 1);
            for (auto& slot : shown) {
                ClipRecords kept;
                for (auto& record : slot)
                    if (auto part = window(std::move(record), clip.sourceIn(), clip.sourceIn() + used, clip.startTime(),
                                           speed)) {
                        if (!clip.isEnabled()) part->isEnabled = false;
                        if (placeholderEffects || placeholderGrade)
                            part->enclosingEffects.push_back({placeholderEffects, clip.startTime(), placeholderGrade});
                        if (speed != 1.0 && from.compoundSpeeds) {
                            const auto [entry, added] = from.compoundSpeeds->try_emplace(part->clipID, speed);
                            if (!added) entry->second *= speed;
                        }
                        kept.push_back(std::move(*part));
                    }
                slot = std::move(kept);
            }
            mergeAt(trackLayers, 0, std::move(shown));
        }
        mergeAt(layers, from.video ? layers.size() : 0, std::move(trackLayers));
    };
    // The picture of its video tracks; the sound of all its tracks, the clips of video tracks carrying theirs.
    for (const auto& track : nested.videoTracks()) addTrack(track->id());
    if (!from.video)
        for (const auto& track : nested.audioTracks()) addTrack(track->id());
    return layers;
}

// True when the clip shows a nested timeline followed at this depth, or a multicam clip's angles.
bool showsNested(const TimelineKit::TimelineModel& timeline, const TimelineKit::ClipModel& clip, int depth) {
    const auto& compounds = timeline.compoundClips();
    if (const auto found = compounds.find(clip.sourceAssetID());
        found != compounds.end() && depth < maxNesting && found->second->nestedTimeline().get() != &timeline)
        return true;
    return timeline.multicamClips().contains(clip.sourceAssetID());
}

// The one record of a clip that shows no nested timeline.
Builder::ClipBuildData ownRecord(const TimelineKit::TimelineModel& timeline, const TimelineKit::ClipModel& clip,
                                 const RecordSources& from) {
    Builder::ClipBuildData record = clipRecord(clip, from);
    const auto& compounds = timeline.compoundClips();
    if (record.name.empty() && compounds.contains(clip.sourceAssetID()))
        record.name = compounds.at(clip.sourceAssetID())->name();
    return record;
}

Layers clipLayers(const TimelineKit::TimelineModel& timeline, const TimelineKit::ClipModel& clip,
                  const RecordSources& from, int depth) {
    if (!showsNested(timeline, clip, depth)) {
        Layers layers(1);
        layers.front().push_back(ownRecord(timeline, clip, from));
        return layers;
    }
    const auto& compounds = timeline.compoundClips();
    if (const auto found = compounds.find(clip.sourceAssetID());
        found != compounds.end() && depth < maxNesting && found->second->nestedTimeline().get() != &timeline)
        return compoundLayers(*found->second->nestedTimeline(), clip, from, depth);
    return multicamLayers(*timeline.multicamClips().at(clip.sourceAssetID()), clip, from);
}

// The track's clips as layers: the first holds its own clips and the bottom layer of each compound clip.
// With `leftOut`, tells whether any clip got no record.
Layers trackLayers(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                   const RecordSources& from, bool* leftOut = nullptr) {
    Layers layers(1);
    const auto clips = timeline.clipsOnTrack(trackID);
    layers.front().reserve(clips.size());
    for (const auto& clip : clips) {
        // Most clips are one record on the first layer, made in place.
        if (!showsNested(timeline, *clip, 0)) {
            if (from.recorded(*clip)) layers.front().push_back(ownRecord(timeline, *clip, from));
            else if (leftOut) *leftOut = true;
            continue;
        }
        Layers shown = clipLayers(timeline, *clip, from, 0);
        if (!from.video) {
            Layers merged(1);
            for (auto& slot : shown) mergeAt(merged, 0, {std::move(slot)});
            shown = std::move(merged);
        }
        mergeAt(layers, 0, std::move(shown));
    }
    return layers;
}

std::vector<EffectsEngine::TransitionInstance> transitionsWithin(
    const Builder::ClipRecords& clips, const TransitionStore& transitions, const std::map<Uuid, double>& compoundSpeeds,
    const std::vector<EffectsEngine::TransitionInstance>* fromTrack = nullptr) {
    // The track's clip ids sorted once (no node per clip), each once.
    std::vector<Uuid> clipIDs;
    clipIDs.reserve(clips.size());
    for (const auto& clip : clips) clipIDs.push_back(clip.clipID);
    std::sort(clipIDs.begin(), clipIDs.end());
    clipIDs.erase(std::unique(clipIDs.begin(), clipIDs.end()), clipIDs.end());
    const auto onTrack = [&clipIDs](const Uuid& id) { return std::binary_search(clipIDs.begin(), clipIDs.end(), id); };
    std::vector<EffectsEngine::TransitionInstance> result;
    const auto take = [&](EffectsEngine::TransitionInstance transition) {
        if (!onTrack(transition.clipBID())) return;
        const auto faster = compoundSpeeds.find(transition.clipAID());
        if (faster == compoundSpeeds.end()) {
            result.push_back(std::move(transition));
            return;
        }
        // Inside a compound clip played faster or slower, the transition's length follows.
        const Rational length = Rational::fromSeconds(transition.duration().seconds() / faster->second, 600 * 1000);
        result.emplace_back(transition.id(), transition.type(), length, transition.clipAID(), transition.clipBID());
    };
    if (fromTrack) {
        // Those whose clip A the timeline has on the track, found beforehand.
        for (const auto& transition : *fromTrack)
            if (onTrack(transition.clipAID())) take(transition);
    } else {
        // Each transition once, through its clip A.
        for (const auto& clipID : clipIDs)
            transitions.forEachTouching(clipID, [&](const EffectsEngine::TransitionInstance& transition) {
                if (transition.clipAID() == clipID) take(transition);
            });
    }
    // In id order, as the store keeps them (the walk above goes clip by clip).
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
    return result;
}

// The transitions `grouped` holds for the track (none when it holds none); null without `grouped`.
const std::vector<EffectsEngine::TransitionInstance>* groupedFor(const TransitionsByTrack* grouped,
                                                                 const Uuid& trackID) {
    static const std::vector<EffectsEngine::TransitionInstance> none;
    if (!grouped) return nullptr;
    const auto found = grouped->find(trackID);
    return found == grouped->end() ? &none : &found->second;
}

// The sound of a track: an audio track's clips, or the sound the clips of a video track carry, with the
// transitions joining two of them (which crossfade it). With `grouped`, the transitions are taken from there; with
// `known`, they are those (the picture's of the same clips) unless some clip got no sound record.
template <typename Track>
Builder::TrackBuildData soundTrackRecord(const TimelineKit::TimelineModel& timeline, const Track& track,
                                         const RecordSources& from, AudioTrackSettings audioTrackSettings,
                                         const TransitionStore& transitions,
                                         const std::vector<EffectsEngine::TransitionInstance>* grouped = nullptr,
                                         const std::vector<EffectsEngine::TransitionInstance>* known = nullptr) {
    Builder::TrackBuildData record;
    record.trackID = track.id();
    if (audioTrackSettings == AudioTrackSettings::inComposition) {
        record.isMuted = isSoundMuted(track);
        record.isSolo = track.isSolo();
        record.volume = static_cast<float>(track.volume());
        record.pan = static_cast<float>(track.pan());
    }
    std::map<Uuid, double> compoundSpeeds;  // stays empty without compound clips
    RecordSources sources = from;
    sources.compoundSpeeds = &compoundSpeeds;
    if constexpr (std::is_same_v<Track, TimelineKit::VideoTrackModel>) sources.leavesOutSilentMedia = !track.isMuted();
    bool leftOut = false;
    record.clips = std::move(trackLayers(timeline, track.id(), sources, &leftOut).front());
    record.transitions =
        known && !leftOut ? *known : transitionsWithin(record.clips, transitions, compoundSpeeds, grouped);
    return record;
}

}  // namespace

TransitionsByTrack transitionsByTrack(const TimelineKit::TimelineModel& timeline, const TransitionStore& transitions) {
    TransitionsByTrack grouped;
    for (auto& transition : transitions.all())
        if (const auto clip = timeline.clip(transition.clipAID()))
            grouped[clip->trackID()].push_back(std::move(transition));
    return grouped;
}

Builder::SharedTrackBuildData makeVideoTrackRecords(const TimelineKit::TimelineModel& timeline,
                                                    const TimelineKit::VideoTrackModel& track,
                                                    const PlaybackRecordSources& from,
                                                    const TransitionsByTrack* grouped) {
    std::map<Uuid, double> compoundSpeeds;  // stays empty without compound clips
    const RecordSources sources{from.assets, from.effectStacks, true, &compoundSpeeds, from.grades};
    auto record = std::make_shared<Builder::TrackBuildData>();
    record->trackID = track.id();
    record->isMuted = track.isMuted();
    record->clips = std::move(trackLayers(timeline, track.id(), sources).front());
    record->transitions =
        transitionsWithin(record->clips, from.transitions, compoundSpeeds, groupedFor(grouped, track.id()));
    return record;
}

Builder::SharedTrackBuildData makeAudioTrackRecords(const TimelineKit::TimelineModel& timeline,
                                                    const TimelineKit::AudioTrackModel& track,
                                                    const PlaybackRecordSources& from) {
    const RecordSources sources{from.assets, from.effectStacks, false};
    return std::make_shared<const Builder::TrackBuildData>(
        soundTrackRecord(timeline, track, sources, from.audioTrackSettings, from.transitions));
}

Builder::SharedTrackBuildData makeVideoSoundRecords(const TimelineKit::TimelineModel& timeline,
                                                    const TimelineKit::VideoTrackModel& track,
                                                    const PlaybackRecordSources& from) {
    const RecordSources sources{from.assets, from.effectStacks, false};
    return std::make_shared<const Builder::TrackBuildData>(
        soundTrackRecord(timeline, track, sources, from.audioTrackSettings, from.transitions));
}

Builder::SharedTrackBuildData patchTrackRecords(const TimelineKit::TimelineModel& timeline,
                                                const Builder::TrackBuildData& kept, const std::vector<Uuid>& changed,
                                                const PlaybackRecordSources& from, TrackRecordKind kind,
                                                ClipRecordStarts* starts) {
    const bool picture = kind == TrackRecordKind::picture;
    RecordSources sources{from.assets, from.effectStacks, picture, nullptr, picture ? from.grades : nullptr};
    sources.leavesOutSilentMedia = kind == TrackRecordKind::shownPictureSound;
    std::vector<Uuid> changedIDs = changed;
    std::sort(changedIDs.begin(), changedIDs.end());
    // Asked for every transition of the track: most answers come from a bit.
    std::bitset<4096> maybeChanged;
    const auto bit = [](const Uuid& id) { return std::hash<Uuid>()(id) % 4096; };
    for (const Uuid& id : changedIDs) maybeChanged.set(bit(id));
    const auto isChanged = [&](const Uuid& id) {
        return maybeChanged.test(bit(id)) && std::binary_search(changedIDs.begin(), changedIDs.end(), id);
    };
    const auto onTrack = [&](const Uuid& id) {
        const auto clip = timeline.clip(id);
        return clip && clip->trackID() == kept.trackID && sources.recorded(*clip);
    };
    // The timeline's order of a track's clips (TrackClipIndex): by start, the invalid start last, then by id.
    const auto ordered = [](const Rational& aStart, const Uuid& aID, const Rational& bStart, const Uuid& bID) {
        if (TimelineKit::timeOrderedBefore(aStart, bStart)) return true;
        if (TimelineKit::timeOrderedBefore(bStart, aStart)) return false;
        return aID < bID;
    };
    const auto before = [&](const Builder::ClipBuildData& a, const Builder::ClipBuildData& b) {
        return ordered(a.startTime, a.clipID, b.startTime, b.clipID);
    };
    std::vector<Builder::ClipBuildData> fresh;
    for (const Uuid& id : changedIDs)
        if (onTrack(id)) fresh.push_back(ownRecord(timeline, *timeline.clip(id), sources));
    std::sort(fresh.begin(), fresh.end(), before);

    // The places of the changed clips' kept records, found through `starts` where it knows them.
    if (starts && starts->empty())
        for (const Builder::ClipBuildData& clip : kept.clips) starts->emplace(clip.clipID, clip.startTime);
    std::vector<std::size_t> leaving;
    if (starts) {
        for (const Uuid& id : changedIDs) {
            const auto known = starts->find(id);
            if (known == starts->end()) continue;
            const auto at = std::partition_point(kept.clips.begin(), kept.clips.end(), [&](const auto& clip) {
                return ordered(clip.startTime, clip.clipID, known->second, id);
            });
            if (at == kept.clips.end() || at->clipID != id) {
                leaving.clear();  // not where it was said to be: every record is looked at instead
                starts = nullptr;
                break;
            }
            leaving.push_back(at.index());
        }
    }
    if (!starts)
        for (auto clip = kept.clips.begin(); clip != kept.clips.end(); ++clip)
            if (isChanged(clip->clipID)) leaving.push_back(clip.index());
    std::sort(leaving.begin(), leaving.end(), std::greater<>());

    auto record = std::make_shared<Builder::TrackBuildData>();
    record->trackID = kept.trackID;
    record->isMuted = kept.isMuted;
    record->isSolo = kept.isSolo;
    record->volume = kept.volume;
    record->pan = kept.pan;
    if (starts) {
        for (const Uuid& id : changedIDs) starts->erase(id);
        for (const Builder::ClipBuildData& clip : fresh) starts->emplace(clip.clipID, clip.startTime);
    }
    record->clips = kept.clips;  // every chunk shared until a change reaches it
    for (const std::size_t at : leaving) record->clips.erase(record->clips.begin() + static_cast<std::ptrdiff_t>(at));
    for (Builder::ClipBuildData& clip : fresh) {
        const auto at =
            std::upper_bound(std::as_const(record->clips).begin(), std::as_const(record->clips).end(), clip, before);
        record->clips.insert(at, std::move(clip));
    }

    // Those joining two clips of the track, as `transitionsWithin` finds them, in id order.
    record->transitions.reserve(kept.transitions.size() + 2);
    for (const auto& transition : kept.transitions)
        if (!isChanged(transition.clipAID()) && !isChanged(transition.clipBID()))
            record->transitions.push_back(transition);
    const auto keptCount = record->transitions.size();
    for (const Uuid& id : changedIDs) {
        if (!onTrack(id)) continue;
        from.transitions.forEachTouching(id, [&](const EffectsEngine::TransitionInstance& transition) {
            const Uuid& other = transition.clipAID() == id ? transition.clipBID() : transition.clipAID();
            // Joining two changed clips, it is met from each: taken once, from its clip A.
            if (isChanged(other) && transition.clipAID() != id) return;
            if (onTrack(other)) record->transitions.push_back(transition);
        });
    }
    // The kept ones are in id order already: the found ones are sorted and merged in.
    if (record->transitions.size() > keptCount) {
        const auto byID = [](const auto& a, const auto& b) { return a.id() < b.id(); };
        const auto found = record->transitions.begin() + static_cast<std::ptrdiff_t>(keptCount);
        std::sort(found, record->transitions.end(), byID);
        std::inplace_merge(record->transitions.begin(), found, record->transitions.end(), byID);
    }
    return record;
}

bool PlaybackBuildRecords::hasMedia() const {
    const auto trackHasMedia = [](const Builder::SharedTrackBuildData& track) {
        return std::ranges::any_of(track->clips,
                                   [](const Builder::ClipBuildData& clip) { return clip.asset != nullptr; });
    };
    return std::ranges::any_of(videoTracks, trackHasMedia) || std::ranges::any_of(audioTracks, trackHasMedia);
}

PlaybackBuildRecords makePlaybackBuildRecords(const TimelineKit::TimelineModel& timeline,
                                              const ImportedAssetTables& assets, const EffectStackStore& effectStacks,
                                              const TransitionStore& transitions,
                                              const ProjectModel::ProjectSettings& settings,
                                              AudioTrackSettings audioTrackSettings, const ColorGradingStore* grades) {
    PlaybackBuildRecords records;
    std::map<Uuid, double> compoundSpeeds;
    const RecordSources videoSources{assets, effectStacks, true, &compoundSpeeds, grades};
    // Nested clips are not the timeline's own: their transitions are found through the store clip by clip.
    std::optional<TransitionsByTrack> grouped;
    if (timeline.compoundClips().empty() && timeline.multicamClips().empty())
        grouped = transitionsByTrack(timeline, transitions);
    // The transitions of each video track shown as one layer: its clips' sound is joined by the same.
    std::unordered_map<Uuid, const std::vector<EffectsEngine::TransitionInstance>*> pictureTransitions;
    for (const auto& track : timeline.videoTracks()) {
        // A compound clip's upper nested tracks lie above the track, below the next one.
        Layers layers = trackLayers(timeline, track->id(), videoSources);
        for (std::size_t i = 0; i < layers.size(); ++i) {
            Builder::TrackBuildData record;
            record.trackID = track->id();
            record.isMuted = track->isMuted();
            record.clips = std::move(layers[i]);
            // Every layer: an upper one may hold a nested track whose clips are joined by transitions too.
            record.transitions = transitionsWithin(record.clips, transitions, compoundSpeeds,
                                                   groupedFor(grouped ? &*grouped : nullptr, track->id()));
            records.videoTracks.push_back(std::make_shared<const Builder::TrackBuildData>(std::move(record)));
        }
        if (layers.size() == 1 && grouped)
            pictureTransitions.emplace(track->id(), &records.videoTracks.back()->transitions);
    }
    const RecordSources audioSources{assets, effectStacks, false};
    const TransitionsByTrack* byTrack = grouped ? &*grouped : nullptr;
    for (const auto& track : timeline.audioTracks())
        records.audioTracks.push_back(std::make_shared<const Builder::TrackBuildData>(soundTrackRecord(
            timeline, *track, audioSources, audioTrackSettings, transitions, groupedFor(byTrack, track->id()))));
    for (const auto& track : timeline.videoTracks()) {
        const auto picture = pictureTransitions.find(track->id());
        records.audioTracks.push_back(std::make_shared<const Builder::TrackBuildData>(soundTrackRecord(
            timeline, *track, audioSources, audioTrackSettings, transitions, groupedFor(byTrack, track->id()),
            picture == pictureTransitions.end() ? nullptr : picture->second)));
    }
    records.renderSize = {static_cast<int>(settings.videoParams.width), static_cast<int>(settings.videoParams.height)};
    records.frameDuration = CoreMediaPlus::Rational(settings.frameRate.denominator(), settings.frameRate.numerator());
    return records;
}

}  // namespace OrvantaAPI
