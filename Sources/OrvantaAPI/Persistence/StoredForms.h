#pragma once
// The stored forms of the engine-owned state a project file keeps besides the timeline: transitions and
// audio effects. Each pair converts a live value to its record and back exactly (ids included).
#include <memory>

#include "AudioEngine/AudioEffectInstance.h"
#include "EffectsEngine/TransitionInstance.h"
#include "ProjectModel/AudioEffectData.h"
#include "ProjectModel/TransitionData.h"

namespace OrvantaAPI {

ProjectModel::TransitionData transitionData(const EffectsEngine::TransitionInstance& transition);
EffectsEngine::TransitionInstance transitionInstance(const ProjectModel::TransitionData& data);

ProjectModel::AudioEffectData audioEffectData(const AudioEngine::AudioEffectInstance& effect);
/// A new instance from its stored form: the stored values over the kind's defaults.
std::shared_ptr<AudioEngine::AudioEffectInstance> audioEffectInstance(const ProjectModel::AudioEffectData& data);

}  // namespace OrvantaAPI
