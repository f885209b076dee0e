/*
 * Hashes parameter values and converts them to and from JSON. All three operations branch on the
 * active case: hashing and writing visit the payload, while reading finds the one case key and
 * switches on its index. The case name in the JSON carries the type, so an int 1 and a float 1.0
 * come back as different values. Payload keys must match between `toJson` and `fromJson`, since
 * each spells them out separately.
 */
#include "CoreMediaPlus/ParameterValue.h"

#include "CoreMediaPlus/CaseKeyedJson.h"
#include "CoreMediaPlus/Hasher.h"
#include "CoreMediaPlus/Overloaded.h"

#include <nlohmann/json.hpp>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

// Compares only the number of cases and names; their order has to be kept in step by hand.
static_assert(std::variant_size_v<ParameterValue::Payload> == ParameterValue::caseNames.size());

// The case index goes in first so that a point (1, 2) and a size (1, 2) feed different input to
// the hasher. Fields added to a case should be hashed here only if equality compares them too,
// because equal values must hash alike.
std::size_t ParameterValue::hashValue() const {
    Hasher hasher;
    hasher.add(caseIndex());
    std::visit(Overloaded{
                   [&](const Float& p) { hasher.add(p.value); },
                   [&](const Int& p) { hasher.add(p.value); },
                   [&](const Bool& p) { hasher.add(p.value); },
                   [&](const String& p) { hasher.add(std::string_view(p.value)); },
                   [&](const Color& p) { hasher.add(p.r).add(p.g).add(p.b).add(p.a); },
                   [&](const Point& p) { hasher.add(p.x).add(p.y); },
                   [&](const Size& p) { hasher.add(p.width).add(p.height); },
               },
               payload_);
    return hasher.value();
}

Json::Value ParameterValue::toJson() const {
    // Every lambda must return the same type for `std::visit`, hence the explicit `Json::Value` in
    // each. A new case does not compile until it has a lambda.
    Json::Value payload = std::visit(Overloaded{
                                         [](const Float& p) {
                                             return Json::Value{{"_0", p.value}};
                                         },
                                         [](const Int& p) {
                                             return Json::Value{{"_0", p.value}};
                                         },
                                         [](const Bool& p) {
                                             return Json::Value{{"_0", p.value}};
                                         },
                                         [](const String& p) {
                                             return Json::Value{{"_0", p.value}};
                                         },
                                         [](const Color& p) {
                                             return Json::Value{{"r", p.r}, {"g", p.g}, {"b", p.b}, {"a", p.a}};
                                         },
                                         [](const Point& p) {
                                             return Json::Value{{"x", p.x}, {"y", p.y}};
                                         },
                                         [](const Size& p) {
                                             return Json::Value{{"width", p.width}, {"height", p.height}};
                                         },
                                     },
                                     payload_);
    return detail::caseKeyedJson(caseName(), std::move(payload));
}

ParameterValue ParameterValue::fromJson(const Json::Value& json) {
    const std::size_t index = detail::singleCaseIndex(json, caseNames);
    const Json::Value& p = Json::requireKey(json, caseNames[index]);
    // These numbers follow this class's own order: 3 is string here but color in
    // `ParameterDescriptor`, so an index must not be carried from one class to the other.
    switch (index) {
    case 0:
        return Float{Json::doubleAt(p, "_0")};
    case 1:
        return Int{Json::int64At(p, "_0")};
    case 2:
        return Bool{Json::boolAt(p, "_0")};
    case 3:
        return String{Json::stringAt(p, "_0")};
    case 4:
        return Color{Json::doubleAt(p, "r"), Json::doubleAt(p, "g"), Json::doubleAt(p, "b"), Json::doubleAt(p, "a")};
    case 5:
        return Point{Json::doubleAt(p, "x"), Json::doubleAt(p, "y")};
    // Index 6, size. A case appended later needs its own label, or it would be read as a size.
    default:
        return Size{Json::doubleAt(p, "width"), Json::doubleAt(p, "height")};
    }
}

}  // namespace CoreMediaPlus
