#include "EffectsEngine/CIFilterEffect.h"

#include "CoreMediaPlus/Overloaded.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

#include <utility>

namespace EffectsEngine {

using CoreMediaPlus::Overloaded;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
namespace Imaging = Platform::Imaging;
namespace FilterName = Platform::Imaging::FilterName;
namespace InputKey = Platform::Imaging::InputKey;

CIFilterEffect::CIFilterEffect(std::string filterName, ParameterMapping parameterMapping, CustomProcessor processor)
    : filterName_(std::move(filterName)),
      parameterMapping_(std::move(parameterMapping)),
      customProcessor_(std::move(processor)) {}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::named(std::string filterName, ParameterMapping parameterMapping) {
    return std::shared_ptr<const CIFilterEffect>(
        new CIFilterEffect(std::move(filterName), std::move(parameterMapping), CustomProcessor{}));
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::custom(std::string customName, CustomProcessor processor) {
    return std::shared_ptr<const CIFilterEffect>(new CIFilterEffect(std::move(customName), {}, std::move(processor)));
}

Imaging::FilterValue CIFilterEffect::filterValue(const ParameterValue& value) {
    return std::visit(
        Overloaded{
            [](const ParameterValue::Float& v) -> Imaging::FilterValue { return v.value; },
            [](const ParameterValue::Int& v) -> Imaging::FilterValue { return static_cast<double>(v.value); },
            [](const ParameterValue::Bool& v) -> Imaging::FilterValue { return v.value ? 1.0 : 0.0; },
            [](const ParameterValue::String& v) -> Imaging::FilterValue { return v.value; },
            [](const ParameterValue::Color& v) -> Imaging::FilterValue {
                return Imaging::Color{v.r, v.g, v.b, v.a};
            },
            [](const ParameterValue::Point& v) -> Imaging::FilterValue { return Imaging::Vector(v.x, v.y); },
            [](const ParameterValue::Size& v) -> Imaging::FilterValue { return Imaging::Vector(v.width, v.height); },
        },
        value.payload());
}

Imaging::Image CIFilterEffect::apply(const Image& image, const ParameterValues& parameters) const {
    return apply(image, parameters, Imaging::FilterRegistry::shared());
}

Imaging::Image CIFilterEffect::apply(const Image& image, const ParameterValues& parameters,
                                     const Imaging::FilterRegistry& registry) const {
    if (customProcessor_) return customProcessor_(image, parameters, Rational::zero());

    auto filter = Imaging::Filter::named(filterName_, registry);
    if (!filter) return image;
    filter->setValue(std::string(InputKey::image), image);
    for (const auto& [parameter, inputKey] : parameterMapping_) {
        if (auto value = parameters.get(parameter)) filter->setValue(inputKey, filterValue(*value));
    }
    return filter->outputImage().value_or(image);
}

Imaging::Image CIFilterEffect::apply(const Image& image, const ParameterValues& parameters,
                                     const Rational& time) const {
    if (customProcessor_) return customProcessor_(image, parameters, time);
    return apply(image, parameters);
}

namespace {

std::shared_ptr<const CIFilterEffect> namedEffect(
    std::string_view filterName, std::initializer_list<std::pair<std::string_view, std::string_view>> keys) {
    CIFilterEffect::ParameterMapping mapping;
    for (const auto& [parameter, inputKey] : keys) mapping.emplace(parameter, inputKey);
    return CIFilterEffect::named(std::string(filterName), std::move(mapping));
}

}  // namespace

std::shared_ptr<const CIFilterEffect> CIFilterEffect::brightness() {
    return namedEffect(FilterName::colorControls, {{"brightness", InputKey::brightness}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::contrast() {
    return namedEffect(FilterName::colorControls, {{"contrast", InputKey::contrast}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::saturation() {
    return namedEffect(FilterName::colorControls, {{"saturation", InputKey::saturation}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::colorControls() {
    return namedEffect(
        FilterName::colorControls,
        {{"brightness", InputKey::brightness}, {"contrast", InputKey::contrast}, {"saturation", InputKey::saturation}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::exposure() {
    return namedEffect(FilterName::exposureAdjust, {{"ev", InputKey::ev}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::gamma() {
    return namedEffect(FilterName::gammaAdjust, {{"gamma", InputKey::power}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::hueAdjust() {
    return namedEffect(FilterName::hueAdjust, {{"angle", InputKey::angle}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::temperatureAndTint() {
    return namedEffect(FilterName::temperatureAndTint,
                       {{"neutral", InputKey::neutral}, {"targetNeutral", InputKey::targetNeutral}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::vibrance() {
    return namedEffect(FilterName::vibrance, {{"amount", InputKey::amount}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::gaussianBlur() {
    return namedEffect(FilterName::gaussianBlur, {{"radius", InputKey::radius}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::sharpen() {
    return namedEffect(FilterName::sharpenLuminance,
                       {{"sharpness", InputKey::sharpness}, {"radius", InputKey::radius}});
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::removeBackground() {
    return custom("RemoveBackground", RemoveBackgroundCallback{std::make_shared<RemoveBackgroundProcessor>()});
}

}  // namespace EffectsEngine
