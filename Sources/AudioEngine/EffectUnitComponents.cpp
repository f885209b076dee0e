/*
 * Turns component descriptions into effect units and numeric parameter ids into setter calls on
 * the dynamics processor. EffectUnitMapping uses both: it makes a compressor's unit from its
 * description, then sets the values by id.
 */
#include "AudioEngine/EffectUnitComponents.h"

#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/ReverbUnit.h"

namespace AudioEngine::EffectUnitComponents {

// Descriptions are compared as whole values, and each match creates a separate unit, so no state
// is shared between callers.
std::shared_ptr<Platform::Audio::EffectUnit> make(const AudioComponentDescription& description) {
    if (description == dynamicsProcessor) return std::make_shared<Platform::Audio::DynamicsProcessorUnit>();
    if (description == delay) return std::make_shared<Platform::Audio::DelayUnit>();
    if (description == equalizer) return std::make_shared<Platform::Audio::EqualizerUnit>();
    if (description == reverb) return std::make_shared<Platform::Audio::ReverbUnit>();
    return nullptr;
}

// Ids 2 and 3 can be set here, though applyDynamics in EffectUnitMapping.cpp writes only 0, 1, 4,
// 5 and 6.
bool setDynamicsParameter(Platform::Audio::DynamicsProcessorUnit& unit, std::uint32_t id, float value) {
    switch (id) {
    case 0:
        unit.setThreshold(value);
        return true;
    case 1:
        unit.setHeadRoom(value);
        return true;
    case 2:
        unit.setExpansionRatio(value);
        return true;
    case 3:
        unit.setExpansionThreshold(value);
        return true;
    case 4:
        unit.setAttackTime(value);
        return true;
    case 5:
        unit.setReleaseTime(value);
        return true;
    case 6:
        unit.setMasterGain(value);
        return true;
    default:
        return false;
    }
}

}  // namespace AudioEngine::EffectUnitComponents
