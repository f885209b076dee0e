#pragma once
// The project as a save writes it: the user's work of the moment, gathered from the live models.
//
// `makeProjectSnapshot` starts from the engine's project document and
// - replaces its first sequence with the live timeline (tracks and clips), keeping that sequence's id
//   and name; a project without sequences gets one new sequence, named "Sequence 1";
// - gives every clip the effects of its effect stack (plug-in id, name, enabled flag, parameter values
//   and keyframes);
// - writes the timeline's markers into that sequence (id, name, time, colour, notes);
// - adds a bin item for every imported asset (id, name, the file's absolute path as `originalPath` and
//   its file name as `relativePath`, duration and stream parameters), replacing an item with the same
//   id; items already in the bin stay, so media that could not be found at a load is kept for the next;
// - sets `modifiedAt` to `now`.
//
// Main executor only (it reads live models). The conversions between effect instances and their stored
// form live here too; a Bézier keyframe is stored as "bezier" without its control points.
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "Platform/Core/Dates.h"
#include "ProjectModel/EffectData.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

ProjectModel::Project makeProjectSnapshot(const ProjectModel::Project& base, const TimelineKit::TimelineModel& timeline,
                                          const EffectStackStore& effectStacks,
                                          const std::vector<MediaManager::ImportedAsset>& importedAssets,
                                          Platform::Core::Dates::TimePoint now);

/// The stored form of one effect instance.
ProjectModel::EffectData effectData(const EffectsEngine::EffectInstance::State& effect);
/// A new effect instance from its stored form (under the stored id).
std::shared_ptr<EffectsEngine::EffectInstance> effectInstance(const ProjectModel::EffectData& data);

}  // namespace OrvantaAPI
