/*
 * Converts transitions and audio effects between their live objects and plain records. The
 * functions ending in Data read a live object into a record, and those ending in Instance build a
 * new object under the stored id, with transitionType and audioEffectType choosing its type.
 * Enumerations cross over by numeric value through sameCase when storing, while the way back
 * switches on the stored kind.
 */
#include "OrvantaAPI/Persistence/StoredForms.h"

namespace OrvantaAPI {

namespace {

// The live and stored enumerations have the same cases in the same order.
template <class To, class From>
To sameCase(From value) {
    // The value 2 becomes whichever target case has the value 2, so inserting or reordering a case
    // in one enumeration alone would silently change the meaning of the cases after it.
    return static_cast<To>(static_cast<int>(value));
}

EffectsEngine::TransitionType transitionType(const ProjectModel::TransitionData& data) {
    using Kind = ProjectModel::TransitionData::Kind;
    // A directed kind stored without a direction (a hand-edited file) goes left, the first direction.
    const auto direction = sameCase<EffectsEngine::TransitionDirection>(
        data.direction.value_or(ProjectModel::TransitionData::Direction::left));
    // Only wipe, push and slide use the direction; one stored with another kind is ignored.
    switch (data.kind) {
    case Kind::crossDissolve:
        return EffectsEngine::TransitionType::crossDissolve();
    case Kind::dipToBlack:
        return EffectsEngine::TransitionType::dipToBlack();
    case Kind::dipToWhite:
        return EffectsEngine::TransitionType::dipToWhite();
    case Kind::wipe:
        return EffectsEngine::TransitionType::wipe(direction);
    case Kind::push:
        return EffectsEngine::TransitionType::push(direction);
    case Kind::slide:
        return EffectsEngine::TransitionType::slide(direction);
    }
    // Reached only by a kind value outside the cases above, which becomes a cross dissolve.
    return EffectsEngine::TransitionType::crossDissolve();
}

AudioEngine::AudioEffectType audioEffectType(const ProjectModel::AudioEffectData& data) {
    using Kind = ProjectModel::AudioEffectData::Kind;
    switch (data.kind) {
    case Kind::eq:
        return AudioEngine::AudioEffectType::eq();
    case Kind::compressor:
        return AudioEngine::AudioEffectType::compressor();
    case Kind::reverb:
        return AudioEngine::AudioEffectType::reverb();
    case Kind::delay:
        return AudioEngine::AudioEffectType::delay();
    case Kind::custom:
        break;
    }
    // A custom effect stored without a component gets a default-constructed description instead of
    // failing. For the other kinds a stored component is ignored.
    const ProjectModel::AudioComponentData component = data.component.value_or(ProjectModel::AudioComponentData{});
    return AudioEngine::AudioEffectType::custom({component.componentType, component.componentSubType,
                                                 component.componentManufacturer, component.componentFlags,
                                                 component.componentFlagsMask});
}

}  // namespace

ProjectModel::TransitionData transitionData(const EffectsEngine::TransitionInstance& transition) {
    // Stays empty when the live type reports no direction, so the record tells a directed
    // transition from an undirected one.
    std::optional<ProjectModel::TransitionData::Direction> direction;
    if (const auto live = transition.type().direction())
        direction = sameCase<ProjectModel::TransitionData::Direction>(*live);
    return {transition.id(),
            sameCase<ProjectModel::TransitionData::Kind>(transition.type().kind()),
            direction,
            transition.duration(),
            transition.clipAID(),
            transition.clipBID()};
}

EffectsEngine::TransitionInstance transitionInstance(const ProjectModel::TransitionData& data) {
    return EffectsEngine::TransitionInstance(data.id, transitionType(data), data.duration, data.clipAID, data.clipBID);
}

ProjectModel::AudioEffectData audioEffectData(const AudioEngine::AudioEffectInstance& effect) {
    std::optional<ProjectModel::AudioComponentData> component;
    // Only a type with a component description gets a component record; otherwise the field stays
    // empty.
    if (const auto& description = effect.effectType().componentDescription())
        component = ProjectModel::AudioComponentData{description->componentType, description->componentSubType,
                                                     description->componentManufacturer, description->componentFlags,
                                                     description->componentFlagsMask};
    std::map<std::string, double> parameters(effect.parameters().begin(), effect.parameters().end());
    return {effect.id(), effect.name(),      sameCase<ProjectModel::AudioEffectData::Kind>(effect.effectType().kind()),
            component,   effect.isEnabled(), std::move(parameters)};
}

std::shared_ptr<AudioEngine::AudioEffectInstance> audioEffectInstance(const ProjectModel::AudioEffectData& data) {
    AudioEngine::AudioEffectParameters parameters;
    // Records hold doubles and the live effect takes floats. A number that began as a float
    // returns unchanged, since widening is exact; one written with more digits is rounded here.
    for (const auto& [name, value] : data.parameters) parameters.emplace(name, static_cast<float>(value));
    return std::make_shared<AudioEngine::AudioEffectInstance>(data.id, data.name, audioEffectType(data), data.isEnabled,
                                                              parameters);
}

}  // namespace OrvantaAPI
