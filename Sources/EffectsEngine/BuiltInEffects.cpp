/*
 * Turns the built-in effect table into a catalogue of descriptors and answers lookups by id or
 * category from it. The catalogue is built on the first call to all(), and the lookups by id go
 * through descriptor(), so an unknown id is handled in one place and reaches callers as null, an
 * empty map or no refusal. The pointers handed out refer into that one vector, so nothing may add,
 * remove or reorder rows once it is built.
 */
#include "EffectsEngine/BuiltInEffects.h"

#include "CoreMediaPlus/Overloaded.h"
#include "CoreMediaPlus/ParameterRange.h"
#include "EffectsEngine/BuiltInEffectTable.h"

namespace EffectsEngine::BuiltInEffects {

using CoreMediaPlus::Overloaded;
using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;

namespace {

// The catalogue is the table's rows as descriptors; each row's effect is made from the row itself.
std::vector<BuiltInEffectDescriptor> makeCatalogue() {
    std::vector<BuiltInEffectDescriptor> catalogue;
    for (const BuiltInEffectRow& row : builtInEffectTable()) {
        std::vector<ParameterDescriptor> parameters;
        for (const auto& parameter : row.parameters) parameters.push_back(parameter.descriptor);
        // The lambda keeps a reference to the table row, not a copy, so the table's rows must
        // outlive the catalogue and stay where they are.
        catalogue.push_back({std::string(row.id), std::string(row.name), row.category, std::move(parameters),
                             [&row] { return CIFilterEffect::fromRow(row); }});
    }
    return catalogue;
}

}  // namespace

const std::vector<BuiltInEffectDescriptor>& all() {
    static const std::vector<BuiltInEffectDescriptor> catalogue = makeCatalogue();
    return catalogue;
}

const BuiltInEffectDescriptor* descriptor(std::string_view id) {
    // Iterating by reference matters here: with a copy, the returned pointer would refer to a loop
    // variable that is already gone. The first matching row wins.
    for (const auto& row : all())
        if (row.id == id) return &row;
    return nullptr;
}

std::vector<const BuiltInEffectDescriptor*> descriptors(BuiltInEffectCategory category) {
    std::vector<const BuiltInEffectDescriptor*> rows;
    for (const auto& row : all())
        if (row.category == category) rows.push_back(&row);
    return rows;
}

ParameterValue defaultValue(const ParameterDescriptor& descriptor) {
    // The visitor has no catch-all case, so a new parameter kind stops the build here until it is
    // given a default.
    return std::visit(
        Overloaded{
            [](const ParameterDescriptor::Float& p) { return ParameterValue::ofFloat(p.defaultValue); },
            [](const ParameterDescriptor::Int& p) { return ParameterValue::ofInt(p.defaultValue); },
            [](const ParameterDescriptor::Bool& p) { return ParameterValue::ofBool(p.defaultValue); },
            [](const ParameterDescriptor::Color& p) {
                return ParameterValue::ofColor(p.defaultR, p.defaultG, p.defaultB, p.defaultA);
            },
            [](const ParameterDescriptor::Point& p) { return ParameterValue::ofPoint(p.defaultX, p.defaultY); },
            [](const ParameterDescriptor::Choice& p) { return ParameterValue::ofInt(p.defaultIndex); },
            [](const ParameterDescriptor::String& p) { return ParameterValue::ofString(p.defaultValue); },
        },
        descriptor.payload());
}

CoreMediaPlus::ParameterValues::Map defaultValues(std::string_view id) {
    CoreMediaPlus::ParameterValues::Map values;
    if (const auto* row = descriptor(id)) {
        for (const auto& parameter : row->parameterDescriptors)
            values.insert_or_assign(parameter.name(), defaultValue(parameter));
    }
    return values;
}

std::shared_ptr<const CIFilterEffect> createEffect(std::string_view id) {
    const auto* row = descriptor(id);
    // The factory runs on each call and nothing is cached here, so two calls with the same id
    // build the effect twice.
    return row ? row->makeEffect() : nullptr;
}

std::optional<std::string> rangeRefusal(std::string_view id, std::string_view parameter,
                                        const CoreMediaPlus::ParameterValue& value) {
    const auto* row = descriptor(id);
    if (!row) return std::nullopt;
    // Float and int values are both compared as doubles, so an int 3 is checked like 3.0. Any
    // other kind leaves the number empty and is not refused.
    std::optional<double> number;
    if (const auto* asFloat = value.getIf<CoreMediaPlus::ParameterValue::Float>()) number = asFloat->value;
    if (const auto* asInt = value.getIf<CoreMediaPlus::ParameterValue::Int>())
        number = static_cast<double>(asInt->value);
    if (!number) return std::nullopt;
    // The first descriptor with this name decides. A name the row does not have falls through to
    // no refusal, so an empty result does not prove that the parameter exists.
    for (const auto& known : row->parameterDescriptors)
        if (known.name() == parameter) return CoreMediaPlus::parameterRangeRefusal(known, *number, row->name);
    return std::nullopt;
}

}  // namespace EffectsEngine::BuiltInEffects
