/*
 * Converts an effect kind to and from its single-key JSON object and hashes it. The enumerator's
 * number is the index into kindNames in both directions, so the two lists must keep the same
 * order.
 */
#include "AudioEngine/AudioEffectType.h"

#include "CoreMediaPlus/CaseKeyedJson.h"
#include "CoreMediaPlus/Hasher.h"

#include <nlohmann/json.hpp>
#include <string>

namespace AudioEngine {

namespace Json = Platform::Core::Json;

Json::Value AudioEffectType::toJson() const {
    Json::Value payload = Json::Value::object();
    // Only a custom kind has a description; a built-in kind writes an empty object.
    if (description_) payload["_0"] = description_->toJson();
    return CoreMediaPlus::detail::caseKeyedJson(kindNames[static_cast<std::size_t>(kind_)], std::move(payload));
}

AudioEffectType AudioEffectType::fromJson(const Json::Value& json) {
    const auto index = CoreMediaPlus::detail::singleCaseIndex(json, kindNames);
    const auto kind = static_cast<Kind>(index);
    const Json::Value& payload = Json::requireObject(Json::requireKey(json, kindNames[index]));
    // A built-in kind needs an object as its payload, but whatever that object contains is
    // ignored.
    if (kind != Kind::custom) return AudioEffectType(kind);
    return custom(AudioComponentDescription::fromJson(Json::requireObject(Json::requireKey(payload, "_0"))));
}

}  // namespace AudioEngine

// Hashes the same fields that equality compares, so equal types get equal hashes. A field added to
// the comparison may be left out here, but not the reverse.
std::size_t std::hash<AudioEngine::AudioEffectType>::operator()(
    const AudioEngine::AudioEffectType& type) const noexcept {
    CoreMediaPlus::Hasher hasher;
    hasher.add(type.kind());
    if (const auto& description = type.componentDescription())
        hasher.add(std::hash<AudioEngine::AudioComponentDescription>{}(*description));
    return hasher.value();
}
