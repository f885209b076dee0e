#pragma once
// The project as a save writes it: the user's work of the moment, gathered from the live models.
//
// `makeProjectSnapshot` starts from the engine's project document and
// - fills its first sequence (of which the document keeps the id and name only) from the live timeline
//   (`makeLiveSequence`); a project without sequences gets one new sequence, named "Sequence 1";
// - gives every clip the effects of its effect stack (plug-in id, name, enabled flag, parameter values
//   and keyframes);
// - writes the timeline's markers into that sequence (id, name, time, colour, notes), its transitions, and
//   for every audio track the effect chain it plays (the audio-effects facade's chain, else the mixer's);
//   the timeline itself writes the tracks' mixer settings and the subtitle tracks with their cues;
// - adds a bin item for every imported asset (id, name, the file's absolute path as `originalPath` and
//   its file name as `relativePath`, duration and stream parameters), replacing an item with the same
//   id; items already in the bin stay, so media that could not be found at a load is kept for the next;
// - sets `modifiedAt` to `now` when the result differs from the document as last saved, loaded or edited (its
//   fields, and its first sequence's content by the digest the document keeps of it), else keeps it.
//
// Main executor only (it reads live models). The conversions between effect instances and their stored
// form live here too; a Bézier keyframe is stored as "bezier" with its two handles.
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/Dates.h"
#include "ProjectModel/EffectData.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

/// What a snapshot reads besides the project document.
struct ProjectSnapshotSources {
    const TimelineKit::TimelineModel& timeline;
    const EffectStackStore& effectStacks;
    const TransitionStore& transitions;
    AudioEffectsAPI& audioEffects;
    const AudioAPI& audio;
    const std::vector<MediaManager::ImportedAsset>& importedAssets;
    /// The clips' colour grades, written as each clip's "colorGrade"; none when null.
    const ColorGradingStore* grades = nullptr;
};

/// The project a save writes, and the digest of its first sequence's content (what the document keeps of it once
/// written).
struct ProjectSnapshot {
    ProjectModel::Project project;
    ProjectModel::SequenceDigest firstSequenceDigest{};
};

ProjectSnapshot makeProjectSnapshot(const ProjectBox& document, const ProjectSnapshotSources& sources,
                                    Platform::Core::Dates::TimePoint now);

/// What the live timeline's sequence stores (tracks with their clips' effects and grades, the tracks' audio effect
/// chains, markers, transitions), under a new id.
ProjectModel::Sequence makeLiveSequence(const ProjectSnapshotSources& sources);

class OrvantaEngine;
/// The engine's work of this moment, as a save writes it (its sources are the engine's own models).
ProjectSnapshot makeEngineProjectSnapshot(OrvantaEngine& engine);
/// The engine's timeline as its sequence stores it (`makeLiveSequence` over the engine's own models).
ProjectModel::Sequence makeEngineLiveSequence(OrvantaEngine& engine);

/// The stored form of one effect instance.
ProjectModel::EffectData effectData(const EffectsEngine::EffectInstance::State& effect);
/// A new effect instance from its stored form (under the stored id), its values as they are: a load holds them to
/// the catalogue first (ProjectLoadChecks).
std::shared_ptr<EffectsEngine::EffectInstance> effectInstance(const ProjectModel::EffectData& data);

}  // namespace OrvantaAPI
