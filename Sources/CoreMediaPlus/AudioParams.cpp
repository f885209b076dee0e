/*
 * Converts the audio format to and from JSON under the same three keys, and hashes it.
 */
#include "CoreMediaPlus/AudioParams.h"

#include "CoreMediaPlus/Hasher.h"

#include <nlohmann/json.hpp>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

Json::Value AudioParams::toJson() const {
    return Json::Value{{"sampleRate", sampleRate}, {"channelCount", channelCount}, {"bitDepth", bitDepth}};
}

AudioParams AudioParams::fromJson(const Json::Value& json) {
    return AudioParams(Json::int64At(json, "sampleRate"), Json::int64At(json, "channelCount"),
                       Json::int64At(json, "bitDepth"));
}

}  // namespace CoreMediaPlus

// Covers the same three fields as the defaulted equality, so equal values hash alike; a field
// added to the struct belongs in both JSON functions too.
std::size_t std::hash<CoreMediaPlus::AudioParams>::operator()(const CoreMediaPlus::AudioParams& value) const {
    return CoreMediaPlus::Hasher().add(value.sampleRate).add(value.channelCount).add(value.bitDepth).value();
}
