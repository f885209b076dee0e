#pragma once
// TransitionData: one stored transition of a sequence: its identity, kind (and direction for the directed
// kinds), length, and the two clips it joins (A ends where B begins).
//
// JSON: {"id", "kind": "crossDissolve" | "dipToBlack" | "dipToWhite" | "wipe" | "push" | "slide",
// "direction": "left" | "right" | "up" | "down" (absent for the undirected kinds), "duration": [n, d],
// "clipAID", "clipBID"}.
#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <optional>

namespace ProjectModel {

struct TransitionData {
    enum class Kind { crossDissolve, dipToBlack, dipToWhite, wipe, push, slide };
    enum class Direction { left, right, up, down };

    Platform::Core::Uuid id;
    Kind kind = Kind::crossDissolve;
    std::optional<Direction> direction;
    CoreMediaPlus::Rational duration;
    Platform::Core::Uuid clipAID;
    Platform::Core::Uuid clipBID;

    friend bool operator==(const TransitionData&, const TransitionData&) = default;
    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static TransitionData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::TransitionData::Kind> {
    static constexpr std::string_view typeName = "TransitionKind";
    static constexpr auto names =
        std::to_array<std::string_view>({"crossDissolve", "dipToBlack", "dipToWhite", "wipe", "push", "slide"});
};

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::TransitionData::Direction> {
    static constexpr std::string_view typeName = "TransitionDirection";
    static constexpr auto names = std::to_array<std::string_view>({"left", "right", "up", "down"});
};
