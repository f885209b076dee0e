#pragma once
// The effect units this platform can make from a component description: the dynamics processor, delay,
// N-band equaliser and reverb, under their customary four-character codes (type 'aufx', manufacturer
// 'appl'). A description naming any other component makes no unit.
//
// Dynamics-processor parameters are also reachable by numeric id, as effect settings address them:
// 0 threshold (dB), 1 head room (dB), 2 expansion ratio, 3 expansion threshold (dB), 4 attack time (s),
// 5 release time (s), 6 master gain (dB).

#include "AudioEngine/AudioComponentDescription.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EffectUnit.h"

#include <cstdint>
#include <memory>

namespace AudioEngine {

namespace EffectUnitComponents {

inline constexpr AudioComponentDescription dynamicsProcessor{fourCharCode("aufx"), fourCharCode("dcmp"),
                                                             fourCharCode("appl"), 0, 0};
inline constexpr AudioComponentDescription delay{fourCharCode("aufx"), fourCharCode("dely"), fourCharCode("appl"), 0,
                                                 0};
inline constexpr AudioComponentDescription equalizer{fourCharCode("aufx"), fourCharCode("nbeq"), fourCharCode("appl"),
                                                     0, 0};
inline constexpr AudioComponentDescription reverb{fourCharCode("aufx"), fourCharCode("rvb2"), fourCharCode("appl"), 0,
                                                  0};

/// A new unit for the component `description` names (flags and mask must be 0), or null.
std::shared_ptr<Platform::Audio::EffectUnit> make(const AudioComponentDescription& description);

/// Sets dynamics parameter `id` (see above); false for an unknown id. The unit sanitises the value.
bool setDynamicsParameter(Platform::Audio::DynamicsProcessorUnit& unit, std::uint32_t id, float value);

}  // namespace EffectUnitComponents

}  // namespace AudioEngine
