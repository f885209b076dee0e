#pragma once
// TransitionType: what kind of transition joins two clips — a cross dissolve, a dip to black or to white, or
// a wipe, push or slide towards a `TransitionDirection`.
//
// Directions are in image space (y up): `up` moves content towards larger y.
//
// JSON: an object with exactly one key, the case name, whose value holds the payload ({"wipe":{"direction":
// "left"}}, {"crossDissolve":{}}). Reading looks only at the keys that name a case and throws
// `Platform::Core::Json::DecodeError`: typeMismatch "Invalid number of keys found, expected one." when there is
// not exactly one, keyNotFound for a directed case without "direction", dataCorrupted for a direction that is
// not one of the four raw values.

#include "CoreMediaPlus/NamedEnum.h"
#include "Platform/Core/Json.h"

#include <optional>
#include <string_view>

namespace EffectsEngine {

/// Raw values "left", "right", "up", "down": `CoreMediaPlus::rawValue` and `CoreMediaPlus::fromRawValue`.
enum class TransitionDirection { left, right, up, down };

}  // namespace EffectsEngine

template <>
struct CoreMediaPlus::EnumCases<EffectsEngine::TransitionDirection> {
    static constexpr std::string_view typeName = "TransitionDirection";
    static constexpr auto names = std::to_array<std::string_view>({"left", "right", "up", "down"});
};

namespace EffectsEngine {

class TransitionType {
public:
    enum class Kind { crossDissolve, dipToBlack, dipToWhite, wipe, push, slide };

    static TransitionType crossDissolve() { return TransitionType(Kind::crossDissolve, std::nullopt); }
    static TransitionType dipToBlack() { return TransitionType(Kind::dipToBlack, std::nullopt); }
    static TransitionType dipToWhite() { return TransitionType(Kind::dipToWhite, std::nullopt); }
    static TransitionType wipe(TransitionDirection direction) { return TransitionType(Kind::wipe, direction); }
    static TransitionType push(TransitionDirection direction) { return TransitionType(Kind::push, direction); }
    static TransitionType slide(TransitionDirection direction) { return TransitionType(Kind::slide, direction); }

    Kind kind() const { return kind_; }
    /// The direction of a wipe, push or slide; nothing for the other kinds.
    std::optional<TransitionDirection> direction() const { return direction_; }

    /// The case name ("crossDissolve", "wipe", ...).
    std::string_view caseName() const;

    Platform::Core::Json::Value toJson() const;
    static TransitionType fromJson(const Platform::Core::Json::Value& json);

    friend bool operator==(const TransitionType&, const TransitionType&) = default;

private:
    TransitionType(Kind kind, std::optional<TransitionDirection> direction) : kind_(kind), direction_(direction) {}

    Kind kind_;
    std::optional<TransitionDirection> direction_;
};

}  // namespace EffectsEngine
