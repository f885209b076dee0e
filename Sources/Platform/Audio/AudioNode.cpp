/*
 * Defines the node base's defaulted constructor and destructor out of line.
 */
#include "Platform/Audio/AudioNode.h"

namespace Platform::Audio {

AudioNode::AudioNode() = default;
AudioNode::~AudioNode() = default;

}  // namespace Platform::Audio
