/*
 * Turns effect parameter schemas into JSON and back, and reads the two text fields that every case
 * has. Writing visits the active case for its own fields, adds the shared name and label, and
 * wraps the result under the case name. Reading goes the other way: the single case key picks an
 * index, and that index picks the struct to build. Both directions rely on `caseNames` and
 * `Payload` listing the cases in one order, which the switch in `fromJson` repeats by number.
 */
#include "CoreMediaPlus/ParameterDescriptor.h"

#include "CoreMediaPlus/CaseKeyedJson.h"
#include "CoreMediaPlus/Overloaded.h"

#include <nlohmann/json.hpp>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

// Catches a case added to only one of the two lists. It compares lengths, not order, so swapping
// two entries in one list still compiles and files payloads under the wrong name.
static_assert(std::variant_size_v<ParameterDescriptor::Payload> == ParameterDescriptor::caseNames.size());

namespace {

// Element order is kept because `defaultIndex` refers to positions in this list. An empty array
// gives an empty list, and duplicates stay.
std::vector<std::string> readOptions(const Json::Value& json) {
    std::vector<std::string> options;
    for (const auto& element : Json::requireArray(json)) options.push_back(Json::readString(element));
    return options;
}

}  // namespace

// The explicit reference return type matters: without it the lambda would return a copy and this
// method a dangling reference. The result stays valid only while the descriptor lives and is not
// assigned to.
const std::string& ParameterDescriptor::name() const {
    return std::visit([](const auto& p) -> const std::string& { return p.name; }, payload_);
}

const std::string& ParameterDescriptor::displayName() const {
    return std::visit([](const auto& p) -> const std::string& { return p.displayName; }, payload_);
}

Json::Value ParameterDescriptor::toJson() const {
    // There is no catch-all lambda, so a new case in `Payload` fails to compile until it is
    // handled here. Each lambda writes only what is particular to its case.
    Json::Value payload =
        std::visit(Overloaded{
                       [](const Float& p) {
                           return Json::Value{{"defaultValue", p.defaultValue}, {"min", p.min}, {"max", p.max}};
                       },
                       [](const Int& p) {
                           return Json::Value{{"defaultValue", p.defaultValue}, {"min", p.min}, {"max", p.max}};
                       },
                       [](const Bool& p) {
                           return Json::Value{{"defaultValue", p.defaultValue}};
                       },
                       [](const Color& p) {
                           return Json::Value{{"defaultR", p.defaultR},
                                              {"defaultG", p.defaultG},
                                              {"defaultB", p.defaultB},
                                              {"defaultA", p.defaultA}};
                       },
                       [](const Point& p) {
                           return Json::Value{{"defaultX", p.defaultX}, {"defaultY", p.defaultY}};
                       },
                       [](const Choice& p) {
                           return Json::Value{{"options", p.options}, {"defaultIndex", p.defaultIndex}};
                       },
                       [](const String& p) {
                           return Json::Value{{"defaultValue", p.defaultValue}};
                       },
                   },
                   payload_);
    payload["name"] = name();
    payload["displayName"] = displayName();
    return detail::caseKeyedJson(caseName(), std::move(payload));
}

ParameterDescriptor ParameterDescriptor::fromJson(const Json::Value& json) {
    const std::size_t index = detail::singleCaseIndex(json, caseNames);
    const Json::Value& p = Json::requireKey(json, caseNames[index]);
    // Read ahead of the switch since all cases have them, so a missing name is reported before any
    // problem in the case's own fields.
    std::string name = Json::stringAt(p, "name");
    std::string displayName = Json::stringAt(p, "displayName");
    switch (index) {
    case 0:
        // Braced initialisers run left to right and must follow the member order of the struct;
        // swapping `min` and `max` here would compile unnoticed.
        return Float{std::move(name), std::move(displayName), Json::doubleAt(p, "defaultValue"),
                     Json::doubleAt(p, "min"), Json::doubleAt(p, "max")};
    case 1:
        // Read as 64-bit integers rather than doubles, so values beyond 2^53 stay exact.
        return Int{std::move(name), std::move(displayName), Json::int64At(p, "defaultValue"), Json::int64At(p, "min"),
                   Json::int64At(p, "max")};
    case 2:
        return Bool{std::move(name), std::move(displayName), Json::boolAt(p, "defaultValue")};
    case 3:
        return Color{std::move(name),
                     std::move(displayName),
                     Json::doubleAt(p, "defaultR"),
                     Json::doubleAt(p, "defaultG"),
                     Json::doubleAt(p, "defaultB"),
                     Json::doubleAt(p, "defaultA")};
    case 4:
        return Point{std::move(name), std::move(displayName), Json::doubleAt(p, "defaultX"),
                     Json::doubleAt(p, "defaultY")};
    case 5:
        return Choice{std::move(name), std::move(displayName), readOptions(Json::requireKey(p, "options")),
                      Json::int64At(p, "defaultIndex")};
    // Index 6, string. A case appended to the lists needs its own label, or it would be decoded as
    // a string here.
    default:
        return String{std::move(name), std::move(displayName), Json::stringAt(p, "defaultValue")};
    }
}

}  // namespace CoreMediaPlus
