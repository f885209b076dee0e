/*
 * Converts a transition type to and from JSON keyed by its case name, with a payload object that
 * holds the direction if there is one. The position of a name in caseNames serves as the Kind
 * value in both directions, so the table and the enum must keep the same order.
 */
#include "EffectsEngine/TransitionType.h"

#include "CoreMediaPlus/CaseKeyedJson.h"

#include <array>
#include <nlohmann/json.hpp>

namespace EffectsEngine {

namespace Json = Platform::Core::Json;

namespace {

// Indexed by TransitionType::Kind.
constexpr auto caseNames =
    std::to_array<std::string_view>({"crossDissolve", "dipToBlack", "dipToWhite", "wipe", "push", "slide"});

constexpr std::string_view directionKey = "direction";

// Decides whether reading demands a direction; a new directional kind has to be added here, or its
// direction is dropped on reading.
bool hasDirection(TransitionType::Kind kind) {
    using Kind = TransitionType::Kind;
    return kind == Kind::wipe || kind == Kind::push || kind == Kind::slide;
}

}  // namespace

std::string_view TransitionType::caseName() const { return caseNames[static_cast<std::size_t>(kind_)]; }

Json::Value TransitionType::toJson() const {
    // Stays an empty object for kinds without a direction, because fromJson requires an object
    // under the case name even then.
    Json::Value payload = Json::Value::object();
    if (direction_) payload[std::string(directionKey)] = CoreMediaPlus::enumToJson(*direction_);
    return CoreMediaPlus::detail::caseKeyedJson(caseName(), std::move(payload));
}

TransitionType TransitionType::fromJson(const Json::Value& json) {
    const std::size_t index = CoreMediaPlus::detail::singleCaseIndex(json, caseNames);
    const auto kind = static_cast<Kind>(index);
    const Json::Value& payload = Json::requireObject(Json::requireKey(json, caseNames[index]));
    // Any "direction" in the payload of such a kind is ignored.
    if (!hasDirection(kind)) return TransitionType(kind, std::nullopt);
    return TransitionType(kind,
                          CoreMediaPlus::enumFromJson<TransitionDirection>(Json::requireKey(payload, directionKey)));
}

}  // namespace EffectsEngine
