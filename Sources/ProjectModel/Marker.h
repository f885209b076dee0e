#pragma once
// Marker: one marker of a sequence as stored in the project. `Marker::MarkerColor` is also the colour type of
// the timeline's markers; its text and JSON form is the case name, matched exactly ("Red" is no colour).
//
// JSON: {"id", "name", "time": [n, d], "color": "red" | ... | "pink", "notes"}.

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <string>
#include <utility>

namespace ProjectModel {

struct Marker {
    enum class MarkerColor { red, orange, yellow, green, blue, purple, pink };

    Marker(Platform::Core::Uuid id, std::string name, CoreMediaPlus::Rational time, MarkerColor color,
           std::string notes)
        : id(id), name(std::move(name)), time(time), color(color), notes(std::move(notes)) {}

    Platform::Core::Uuid id;
    std::string name;
    CoreMediaPlus::Rational time;
    MarkerColor color;
    std::string notes;  ///< free text, may be empty

    friend bool operator==(const Marker&, const Marker&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static Marker fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct CoreMediaPlus::EnumCases<ProjectModel::Marker::MarkerColor> {
    static constexpr std::string_view typeName = "MarkerColor";
    static constexpr auto names =
        std::to_array<std::string_view>({"red", "orange", "yellow", "green", "blue", "purple", "pink"});
};
