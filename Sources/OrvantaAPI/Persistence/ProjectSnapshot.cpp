/*
 * Turns the live editing state into the stored project model, and rebuilds effect instances from
 * that model. makeProjectSnapshot copies the document's project, merges the imported assets into
 * its bin, then moves in the content of the sequence that makeLiveSequence exports from the
 * timeline and completes from the other stores. The order matters: the copy is compared with the
 * document after the bin merge but before the sequence content goes in, and the digest is taken
 * last. effectData and effectInstance are the two directions for one effect, with storedKeyframe
 * and liveInterpolation doing the same for its keyframes.
 */
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"

#include "OrvantaAPI/Persistence/ColorGradeCoding.h"

#include "OrvantaAPI/Persistence/StoredForms.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace OrvantaAPI {

using EffectsEngine::KeyframeTrack;
using ProjectModel::KeyframeData;

namespace {

ProjectModel::Vector2 storedPoint(const KeyframeTrack::ControlPoint& point) { return {point.x, point.y}; }
KeyframeTrack::ControlPoint livePoint(const ProjectModel::Vector2& point) { return {point.x, point.y}; }

// Only the Bezier alternative carries handles, so the other two are stored without them. Each
// alternative needs its own branch: one without would make the lambda return void for it, and
// std::visit would not compile.
KeyframeData storedKeyframe(const KeyframeTrack::Keyframe& keyframe) {
    return std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, KeyframeTrack::Keyframe::Linear>)
                return KeyframeData(keyframe.time, keyframe.value, KeyframeData::InterpolationType::linear);
            if constexpr (std::is_same_v<Kind, KeyframeTrack::Keyframe::Hold>)
                return KeyframeData(keyframe.time, keyframe.value, KeyframeData::InterpolationType::hold);
            if constexpr (std::is_same_v<Kind, KeyframeTrack::Keyframe::Bezier>)
                return KeyframeData(keyframe.time, keyframe.value, KeyframeData::InterpolationType::bezier,
                                    storedPoint(kind.outTangent), storedPoint(kind.inTangent));
        },
        keyframe.interpolation);
}

KeyframeTrack::Keyframe::InterpolationType liveInterpolation(const KeyframeData& keyframe) {
    switch (keyframe.interpolation) {
    case KeyframeData::InterpolationType::linear:
        return KeyframeTrack::Keyframe::Linear{};
    case KeyframeData::InterpolationType::hold:
        return KeyframeTrack::Keyframe::Hold{};
    case KeyframeData::InterpolationType::bezier:
        break;
    }
    // A file written before the handles were stored has none: the standard ease in and out.
    KeyframeTrack::Keyframe::Bezier bezier = KeyframeTrack::easeInOut.bezier();
    // Each handle replaces its default separately, so a record with only an out handle keeps the
    // in handle of the standard ease.
    if (keyframe.outTangent) bezier.outTangent = livePoint(*keyframe.outTangent);
    if (keyframe.inTangent) bezier.inTangent = livePoint(*keyframe.inTangent);
    return bezier;
}

/// The effect chain a track's sound plays through: the facade's when it has one, else the mixer's; none when empty.
std::optional<std::vector<ProjectModel::AudioEffectData>> storedChain(const ProjectSnapshotSources& sources,
                                                                      const Platform::Core::Uuid& trackID) {
    // The choice rests on whether the facade has a chain, not on what the chain holds: an empty
    // facade chain gives no stored chain and does not fall back to the mixer's.
    std::shared_ptr<AudioEngine::AudioEffectChain> chain = sources.audioEffects.hasChain(trackID)
                                                               ? sources.audioEffects.chain(trackID)
                                                               : sources.audio.effectChain(trackID);
    if (!chain || chain->effects().empty()) return std::nullopt;
    std::vector<ProjectModel::AudioEffectData> effects;
    for (const auto& effect : chain->effects()) effects.push_back(audioEffectData(*effect));
    return effects;
}

ProjectModel::BinItemData binItem(const MediaManager::ImportedAsset& asset,
                                  Platform::Core::Dates::TimePoint importDate) {
    std::optional<CoreMediaPlus::Rational> duration;
    // An invalid duration is stored as absent.
    if (asset.duration.isValid()) duration = asset.duration;
    return ProjectModel::BinItemData(asset.id, asset.name, asset.url.filename().string(), asset.url.string(),
                                     std::nullopt, duration, asset.videoParams, asset.audioParams, importDate);
}

ProjectModel::Marker markerRecord(const TimelineKit::TimelineMarker& marker) {
    return ProjectModel::Marker(marker.id, marker.name, marker.time, marker.color, marker.notes);
}

/// The bin item with the id, in the folder or any folder inside it; null when there is none.
ProjectModel::BinItemData* findBinItem(ProjectModel::MediaBinModel& folder, const Platform::Core::Uuid& id) {
    // A folder's own items are searched before its subfolders, depth first. The pointer leads into
    // the folder's vector, so it must be used before anything is added to that folder.
    for (auto& item : folder.items)
        if (item.id == id) return &item;
    for (auto& subfolder : folder.subfolders)
        if (auto* item = findBinItem(subfolder, id)) return item;
    return nullptr;
}

}  // namespace

ProjectModel::EffectData effectData(const EffectsEngine::EffectInstance::State& effect) {
    ProjectModel::EffectData::Parameters parameters;
    // A key that yields no value is left out of the record.
    for (const auto& name : effect.parameters.allKeys())
        if (auto value = effect.parameters.get(name)) parameters.emplace(name, std::move(*value));
    ProjectModel::EffectData::Keyframes keyframes;
    for (const auto& [parameter, track] : effect.keyframeTracks) {
        std::vector<KeyframeData> stored;
        stored.reserve(track.keyframes.size());
        for (const auto& keyframe : track.keyframes) stored.push_back(storedKeyframe(keyframe));
        keyframes.emplace(parameter, std::move(stored));
    }
    return ProjectModel::EffectData(effect.id, effect.pluginID, effect.name, effect.isEnabled, std::move(parameters),
                                    std::move(keyframes));
}

std::shared_ptr<EffectsEngine::EffectInstance> effectInstance(const ProjectModel::EffectData& data) {
    // The values are the catalogue's to hold: a load has held them to it already (ProjectLoadChecks).
    CoreMediaPlus::ParameterValues::Map parameters(data.parameters.begin(), data.parameters.end());
    auto instance =
        std::make_shared<EffectsEngine::EffectInstance>(data.id, data.effectID, data.name, std::move(parameters));
    EffectsEngine::KeyframeTracks tracks;
    for (const auto& [parameter, stored] : data.keyframes) {
        KeyframeTrack track;
        // addKeyframe keeps the track sorted with one keyframe per time, whatever the file holds.
        for (const auto& keyframe : stored)
            track.addKeyframe({keyframe.time, keyframe.value, liveInterpolation(keyframe)});
        tracks.emplace(parameter, std::move(track));
    }
    // The constructor takes neither tracks nor the enabled flag, so both are set afterwards; an
    // effect stored without keyframes skips the track call.
    if (!tracks.empty()) instance->setKeyframeTracks(std::move(tracks));
    instance->setEnabled(data.isEnabled);
    return instance;
}

ProjectModel::Sequence makeLiveSequence(const ProjectSnapshotSources& sources) {
    ProjectModel::Sequence sequence = sources.timeline.exportToSequence();
    for (auto& track : sequence.tracks) {
        // Video tracks have a mixer strip too, for the sound of their clips.
        if (track.trackType != CoreMediaPlus::TrackType::subtitle) track.audioEffects = storedChain(sources, track.id);
        for (auto& clip : track.clips) {
            if (sources.grades) {
                // A graph without a root counts as no grade, and the clip's field stays as
                // exported.
                if (const auto grade = sources.grades->existingGraph(clip.id); grade && grade->root())
                    clip.colorGrade = colorGradeToText(*grade);
            }
            // The grade has to be handled before this point: a clip without an effect stack leaves
            // the loop body here, yet may still have a grade.
            const auto stack = sources.effectStacks.existingStack(clip.id);
            if (!stack) continue;
            for (const auto& effect : stack->effects()) clip.effects.push_back(effectData(*effect->state()));
        }
    }
    // Markers are appended to the exported sequence, while the transitions below replace its list
    // as a whole.
    for (const auto& marker : sources.timeline.markerManager().markers())
        sequence.markers.push_back(markerRecord(marker));
    std::vector<ProjectModel::TransitionData> transitions;
    for (const auto& transition : sources.transitions.all()) transitions.push_back(transitionData(transition));
    sequence.transitions = std::move(transitions);
    return sequence;
}

ProjectSnapshot makeProjectSnapshot(const ProjectBox& document, const ProjectSnapshotSources& sources,
                                    Platform::Core::Dates::TimePoint now) {
    const ProjectModel::Project& base = document.project();
    ProjectModel::Project project = base;
    for (const auto& asset : sources.importedAssets) {
        // An asset already in the bin is overwritten where it stands, so it keeps its folder and
        // its first import date. A new one goes to the top folder dated now. With items A and B in
        // the bin and imports B and C, B is refreshed in place and C is appended.
        if (auto* existing = findBinItem(project.bin, asset.id)) {
            *existing = binItem(asset, existing->importDate);
        } else {
            project.bin.items.push_back(binItem(asset, now));
        }
    }
    // All but the first sequence's content, which the document keeps as its digest only.
    const bool sameDocument = project == base;

    // From here on the copy's first sequence is filled, so the comparison above cannot move below
    // this point: a difference in that content is for the digest to find.
    ProjectModel::Sequence live = makeLiveSequence(sources);
    if (project.sequences.empty()) {
        // With no sequence to fill, the live one is added whole, with the new id it was exported
        // under.
        live.name = "Sequence 1";
        project.sequences.push_back(std::move(live));
    } else {
        // Only the first sequence receives live content; later ones stay as the document has them.
        moveSequenceContent(live, project.sequences.front());
    }
    // Taken after both branches, so it describes the sequence as it will be written. If only a
    // clip has moved, the projects compare equal but the digests differ, and the date changes; if
    // only an imported asset's name has changed, the comparison alone is enough to change it.
    const ProjectModel::SequenceDigest digest = ProjectModel::sequenceContentDigest(project.sequences.front());
    // The date of the last change: a project saved again unchanged (the document is what was last saved
    // or loaded) keeps it, so its file stays the same.
    if (!sameDocument || document.firstSequenceDigest() != digest) project.modifiedAt = now;
    return {std::move(project), digest};
}

}  // namespace OrvantaAPI
