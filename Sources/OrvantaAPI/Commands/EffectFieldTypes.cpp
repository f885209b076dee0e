/*
 * Converts the saved state of an effect to and from JSON: its parameter values, a keyframe's
 * interpolation and its keyframe tracks. The track coder calls the interpolation coder for each
 * keyframe, so a change to that form changes the track form too. Readers fill a local result and
 * return it only when every member has been read, so a failure part way leaves nothing behind.
 * Nested readers prefix their errors with the member being read, which makes the final message a
 * path to the bad value.
 */
#include "OrvantaAPI/Commands/EffectFieldTypes.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "CoreMediaPlus/Rational.h"

namespace OrvantaAPI {

namespace Json = Platform::Core::Json;
using EffectsEngine::KeyframeTrack;
using Json::DecodeError;

namespace {

/// Puts `context` in front of a read failure's message.
template <class Read>
auto within(const std::string& context, Read&& read) {
    try {
        return read();
    } catch (const DecodeError& error) {
        // The kind is carried over unchanged, so callers can still tell failures apart by it;
        // exceptions of other types pass through without a prefix.
        throw DecodeError(error.kind(), context + ": " + error.what());
    }
}

Json::Value pointJson(const KeyframeTrack::ControlPoint& point) { return Json::Value::array({point.x, point.y}); }

KeyframeTrack::ControlPoint readPoint(const Json::Value& json) {
    const auto& array = Json::requireArray(json);
    // The exact count is checked before indexing, as reading past the end of the array would be
    // undefined; [1] and [1, 2, 3] are both refused.
    if (array.size() != 2) throw DecodeError(DecodeError::Kind::typeMismatch, "a control point is [x, y]");
    return {Json::readDouble(array[0]), Json::readDouble(array[1])};
}

}  // namespace

EffectParameterMap EffectParameterMap::from(const CoreMediaPlus::ParameterValues& parameters) {
    EffectParameterMap map;
    // The result of get is dereferenced unchecked, which relies on allKeys naming only parameters
    // that have a value.
    for (const auto& name : parameters.allKeys()) map.values.emplace(name, *parameters.get(name));
    return map;
}

CoreMediaPlus::ParameterValues::Map EffectParameterMap::toMap() const { return {values.begin(), values.end()}; }

Json::Value EffectParameterMap::toJson() const {
    // Starting from an explicit object makes an empty map write {} rather than null.
    Json::Value object = Json::Value::object();
    for (const auto& [name, value] : values) object[name] = value.toJson();
    return object;
}

EffectParameterMap EffectParameterMap::fromJson(const Json::Value& json) {
    EffectParameterMap map;
    const auto& object = Json::requireObject(json);
    for (auto member = object.begin(); member != object.end(); ++member) {
        const Json::Value& value = member.value();
        map.values.emplace(member.key(),
                           within(member.key(), [&] { return CoreMediaPlus::ParameterValue::fromJson(value); }));
    }
    return map;
}

Json::Value KeyframeInterpolation::toJson() const {
    Json::Value object = Json::Value::object();
    if (const auto* bezier = std::get_if<KeyframeTrack::Keyframe::Bezier>(&value)) {
        // The JSON library turns a braced list of string-and-value pairs into an object, here one
        // with two members.
        object["bezier"] = {{"inTangent", pointJson(bezier->inTangent)}, {"outTangent", pointJson(bezier->outTangent)}};
    } else if (std::holds_alternative<KeyframeTrack::Keyframe::Hold>(value)) {
        object["hold"] = Json::Value::object();
    } else {
        // Linear is whatever remains, so a further alternative in the variant needs its own branch
        // above.
        object["linear"] = Json::Value::object();
    }
    return object;
}

KeyframeInterpolation KeyframeInterpolation::fromJson(const Json::Value& json) {
    const auto& object = Json::requireObject(json);
    // Refuses both {} and {"linear": {}, "hold": {}}; the lines below can then dereference
    // begin().
    if (object.size() != 1)
        throw DecodeError(DecodeError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    const std::string name = object.begin().key();
    // The payload must be an object for every kind, but its members are read only for bezier:
    // {"hold": {"x": 1}} reads as a plain hold.
    const Json::Value& payload = Json::requireObject(object.begin().value());
    if (name == "linear") return {KeyframeTrack::Keyframe::Linear{}};
    if (name == "hold") return {KeyframeTrack::Keyframe::Hold{}};
    if (name == "bezier") {
        return {KeyframeTrack::Keyframe::Bezier{
            .inTangent = within("inTangent", [&] { return readPoint(Json::requireKey(payload, "inTangent")); }),
            .outTangent = within("outTangent", [&] { return readPoint(Json::requireKey(payload, "outTangent")); })}};
    }
    throw DecodeError(DecodeError::Kind::dataCorrupted, "unknown interpolation \"" + name + "\"");
}

Json::Value EffectKeyframeTracks::toJson() const {
    Json::Value object = Json::Value::object();
    for (const auto& [name, track] : tracks) {
        Json::Value keyframes = Json::Value::array();
        for (const auto& keyframe : track.keyframes) {
            keyframes.push_back({{"time", keyframe.time.toJson()},
                                 {"value", keyframe.value.toJson()},
                                 {"interpolation", KeyframeInterpolation{keyframe.interpolation}.toJson()}});
        }
        // A track without keyframes is written as [], so its name survives the round trip.
        object[name] = std::move(keyframes);
    }
    return object;
}

EffectKeyframeTracks EffectKeyframeTracks::fromJson(const Json::Value& json) {
    EffectKeyframeTracks result;
    const auto& object = Json::requireObject(json);
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string& name = member.key();
        const Json::Value& keyframes = member.value();
        KeyframeTrack track;
        // Called for the error prefix and for filling track; the returned 0 is ignored. A bad time
        // in track "opacity" is reported as "opacity: time: ...".
        within(name, [&] {
            for (const auto& element : Json::requireArray(keyframes)) {
                const auto& keyframe = Json::requireObject(element);
                auto time = within(
                    "time", [&] { return CoreMediaPlus::Rational::fromJson(Json::requireKey(keyframe, "time")); });
                // Checked before the keyframe reaches the track, which orders its keyframes by
                // time. The "time: " prefix is written out because this throw is outside the inner
                // call.
                if (!time.isValid()) throw DecodeError(DecodeError::Kind::dataCorrupted, "time: not a valid time");
                auto value = within("value", [&] {
                    return CoreMediaPlus::ParameterValue::fromJson(Json::requireKey(keyframe, "value"));
                });
                auto interpolation = within("interpolation", [&] {
                    return KeyframeInterpolation::fromJson(Json::requireKey(keyframe, "interpolation"));
                });
                // Adding through the track, not to its list directly, keeps its ordering rule:
                // times read as 2, 1, 2 leave keyframes at 1 and 2, the last one read winning at
                // 2.
                track.addKeyframe({.time = time, .value = std::move(value), .interpolation = interpolation.value});
            }
            return 0;
        });
        result.tracks.emplace(name, std::move(track));
    }
    return result;
}

}  // namespace OrvantaAPI
