/*
 * Applies an image effect either by setting up a named imaging filter or by calling a stored
 * processor, and builds such effects from rows of the built-in table. Whether customProcessor_ is
 * set decides the path in every apply overload. For a named filter, the image and the mapped
 * parameters are converted and set on a fresh filter, and the input image is the fallback at each
 * point where the filter can fail. The built-in factories look up their row by id and go through
 * fromRow, as the catalogue does, so both give the same effect.
 */
#include "EffectsEngine/CIFilterEffect.h"

#include "CoreMediaPlus/Overloaded.h"
#include "EffectsEngine/BuiltInEffectTable.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace EffectsEngine {

using CoreMediaPlus::Overloaded;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
namespace Imaging = Platform::Imaging;
namespace InputKey = Platform::Imaging::InputKey;

CIFilterEffect::CIFilterEffect(std::string filterName, ParameterMapping parameterMapping, CustomProcessor processor)
    : filterName_(std::move(filterName)),
      parameterMapping_(std::move(parameterMapping)),
      customProcessor_(std::move(processor)) {}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::named(std::string filterName, ParameterMapping parameterMapping) {
    // The constructor is private, so std::make_shared could not call it; the object is created
    // with new inside a member function instead.
    return std::shared_ptr<const CIFilterEffect>(
        new CIFilterEffect(std::move(filterName), std::move(parameterMapping), CustomProcessor{}));
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::custom(std::string customName, CustomProcessor processor) {
    return std::shared_ptr<const CIFilterEffect>(new CIFilterEffect(std::move(customName), {}, std::move(processor)));
}

// Chooses the filter representation from the kind the value holds, not from what the filter input
// expects. Numbers all become double, so an int 2 arrives as 2.0 and a true bool as 1.0, while a
// size of 1920 by 1080 becomes the vector (1920, 1080).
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
    // This check comes before the filter lookup because a custom effect's filterName_ is only a
    // label. The registry plays no part for a custom effect.
    if (customProcessor_) return customProcessor_(image, parameters, Rational::zero());

    auto filter = Imaging::Filter::named(filterName_, registry);
    if (!filter) return image;
    filter->setValue(std::string(InputKey::image), image);
    for (const auto& [parameter, inputKey] : parameterMapping_) {
        // An absent parameter is skipped rather than set to zero, which keeps the filter's own
        // default in force.
        if (auto value = parameters.get(parameter)) filter->setValue(inputKey, filterValue(*value));
    }
    return filter->outputImage().value_or(image);
}

Imaging::Image CIFilterEffect::apply(const Image& image, const ParameterValues& parameters,
                                     const Rational& time) const {
    // Only this overload passes the real frame time on. Past this line the effect is known to be a
    // named filter, so the call below ends in the shared registry.
    if (customProcessor_) return customProcessor_(image, parameters, time);
    return apply(image, parameters);
}

std::shared_ptr<const CIFilterEffect> CIFilterEffect::fromRow(const BuiltInEffectRow& row) {
    // Must be tested before the mapping is built: this kernel is carried out by a processor, and
    // treating it as a filter name would look it up in the registry. The row's parameters are not
    // mapped in this case, since the processor receives the parameter values directly.
    if (row.kernel == removeBackgroundKernel) return removeBackground();
    ParameterMapping mapping;
    // If two parameters of a row shared a name, emplace would keep the first one's input key.
    for (const auto& parameter : row.parameters) mapping.emplace(parameter.descriptor.name(), parameter.inputKey);
    return named(std::string(row.kernel), std::move(mapping));
}

namespace {

std::shared_ptr<const CIFilterEffect> builtIn(std::string_view id) {
    const BuiltInEffectRow* row = builtInEffectRow(id);
    // Ids reach this helper only from the factories below, so a missing row means that code and
    // table disagree. That is reported as a programming error, unlike createEffect in the
    // catalogue, which answers an unknown id with null.
    if (!row) throw std::logic_error("No built-in effect " + std::string(id));
    return CIFilterEffect::fromRow(*row);
}

}  // namespace

// These ids must match the table's exactly. Renaming one in the table still compiles, but makes
// the factory throw when it is called.
std::shared_ptr<const CIFilterEffect> CIFilterEffect::brightness() { return builtIn("builtin.brightness"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::contrast() { return builtIn("builtin.contrast"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::saturation() { return builtIn("builtin.saturation"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::colorControls() { return builtIn("builtin.colorControls"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::exposure() { return builtIn("builtin.exposure"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::gamma() { return builtIn("builtin.gamma"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::hueAdjust() { return builtIn("builtin.hueAdjust"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::temperatureAndTint() {
    return builtIn("builtin.temperatureAndTint");
}
std::shared_ptr<const CIFilterEffect> CIFilterEffect::vibrance() { return builtIn("builtin.vibrance"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::gaussianBlur() { return builtIn("builtin.gaussianBlur"); }
std::shared_ptr<const CIFilterEffect> CIFilterEffect::sharpen() { return builtIn("builtin.sharpen"); }

std::shared_ptr<const CIFilterEffect> CIFilterEffect::removeBackground() {
    // Each call creates its own processor, so effects from separate calls do not share one; an
    // effect that is kept and reused goes on using the same one.
    return custom(std::string(removeBackgroundKernel),
                  RemoveBackgroundCallback{std::make_shared<RemoveBackgroundProcessor>()});
}

}  // namespace EffectsEngine
