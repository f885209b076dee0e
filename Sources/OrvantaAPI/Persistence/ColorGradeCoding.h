#pragma once
// The stored form of a clip's colour-grading graph, kept in the project file under the clip ("colorGrade").
//
//   {"isEnabled": true, "root": <node>}            (no "root" for a graph without one)
//   node: {"kind": "serial" | "parallel" | "colorWheels" | "curves" | "filter" | "lut", "id", "name",
//          "isEnabled", then by kind: "children" | "blendMode" and "layers" | "parameters" (name → value) |
//          "filterName" and "parameters" | "lut" and "parameters"}
//   lut: {"size", "title", "domainMin", "domainMax", "entries", "shaperSize", "shaperDomainMin",
//         "shaperDomainMax", "shaper"}: the tables as base64 of little-endian 32-bit floats, (r, g, b) rows
//         red fastest.
//
// Reading is outside input: a malformed form throws Platform::Core::Json::DecodeError (tables must hold the
// rows their sizes promise, sizes stay within the LUT limits, nesting stays below 64 levels).

#include <string>
#include <string_view>

#include "EffectsEngine/ColorGradingGraph.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class ColorGradingStore;

Platform::Core::Json::Value colorGradeToJson(const EffectsEngine::ColorGradingGraph& graph);
EffectsEngine::ColorGradingGraph colorGradeFromJson(const Platform::Core::Json::Value& json);
/// The same as compact JSON text, as a clip record keeps it.
std::string colorGradeToText(const EffectsEngine::ColorGradingGraph& graph);
EffectsEngine::ColorGradingGraph colorGradeFromText(std::string_view text);
/// The clip's grade in `grades` as text; empty when it has none.
std::string storedColorGrade(const ColorGradingStore& grades, const Platform::Core::Uuid& clipID);

}  // namespace OrvantaAPI
