#include "EffectsEngine/BuiltInEffects.h"

#include "CoreMediaPlus/Overloaded.h"
#include "CoreMediaPlus/ParameterRange.h"
#include "EffectsEngine/RemoveBackgroundParameters.h"

#include <cmath>
#include <numbers>

namespace EffectsEngine::BuiltInEffects {

using CoreMediaPlus::Overloaded;
using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;
using Category = BuiltInEffectCategory;

namespace {

std::vector<BuiltInEffectDescriptor> makeCatalogue() {
    using P = ParameterDescriptor;
    const P brightnessParameter = P::Float{"brightness", "Brightness", 0.0, -1.0, 1.0};
    const P contrastParameter = P::Float{"contrast", "Contrast", 1.0, 0.0, 4.0};
    const P saturationParameter = P::Float{"saturation", "Saturation", 1.0, 0.0, 3.0};
    return {
        {"builtin.brightness",
         "Brightness",
         Category::colorCorrection,
         {brightnessParameter},
         &CIFilterEffect::brightness},
        {"builtin.contrast", "Contrast", Category::colorCorrection, {contrastParameter}, &CIFilterEffect::contrast},
        {"builtin.saturation",
         "Saturation",
         Category::colorCorrection,
         {saturationParameter},
         &CIFilterEffect::saturation},
        {"builtin.colorControls",
         "Color Controls",
         Category::colorCorrection,
         {brightnessParameter, contrastParameter, saturationParameter},
         &CIFilterEffect::colorControls},
        {"builtin.exposure",
         "Exposure",
         Category::colorCorrection,
         {P::Float{"ev", "EV", 0.0, -10.0, 10.0}},
         &CIFilterEffect::exposure},
        {"builtin.gamma",
         "Gamma",
         Category::colorCorrection,
         {P::Float{"gamma", "Gamma", 1.0, 0.25, 4.0}},
         &CIFilterEffect::gamma},
        {"builtin.hueAdjust",
         "Hue Adjust",
         Category::colorCorrection,
         {P::Float{"angle", "Angle (radians)", 0.0, -std::numbers::pi, std::numbers::pi}},
         &CIFilterEffect::hueAdjust},
        {"builtin.temperatureAndTint",
         "Temperature & Tint",
         Category::colorCorrection,
         {P::Point{"neutral", "Neutral", 6500.0, 0.0}, P::Point{"targetNeutral", "Target Neutral", 6500.0, 0.0}},
         &CIFilterEffect::temperatureAndTint},
        {"builtin.vibrance",
         "Vibrance",
         Category::colorCorrection,
         {P::Float{"amount", "Amount", 0.0, -1.0, 1.0}},
         &CIFilterEffect::vibrance},
        {"builtin.gaussianBlur",
         "Gaussian Blur",
         Category::blur,
         {P::Float{"radius", "Radius", 10.0, 0.0, 100.0}},
         &CIFilterEffect::gaussianBlur},
        {"builtin.sharpen",
         "Sharpen",
         Category::sharpen,
         {P::Float{"sharpness", "Sharpness", 0.4, 0.0, 2.0}, P::Float{"radius", "Radius", 1.69, 0.0, 20.0}},
         &CIFilterEffect::sharpen},
        {"builtin.removeBackground", "Remove Background", Category::keying, RemoveBackgroundParameters::descriptors(),
         &CIFilterEffect::removeBackground},
    };
}

}  // namespace

const std::vector<BuiltInEffectDescriptor>& all() {
    static const std::vector<BuiltInEffectDescriptor> catalogue = makeCatalogue();
    return catalogue;
}

const BuiltInEffectDescriptor* descriptor(std::string_view id) {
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
    return row ? row->makeEffect() : nullptr;
}

std::optional<std::string> rangeRefusal(std::string_view id, std::string_view parameter,
                                        const CoreMediaPlus::ParameterValue& value) {
    const auto* row = descriptor(id);
    if (!row) return std::nullopt;
    std::optional<double> number;
    if (const auto* asFloat = value.getIf<CoreMediaPlus::ParameterValue::Float>()) number = asFloat->value;
    if (const auto* asInt = value.getIf<CoreMediaPlus::ParameterValue::Int>())
        number = static_cast<double>(asInt->value);
    if (!number) return std::nullopt;
    for (const auto& known : row->parameterDescriptors)
        if (known.name() == parameter) return CoreMediaPlus::parameterRangeRefusal(known, *number, row->name);
    return std::nullopt;
}

}  // namespace EffectsEngine::BuiltInEffects
