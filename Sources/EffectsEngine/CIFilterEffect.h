#pragma once
// CIFilterEffect: the renderable form of an image effect. Either a named imaging filter with a map from
// the effect's parameter names to the filter's input keys (both data, as stored in effects and projects),
// or a custom effect whose work is done by a processor callback.
//
// Immutable once made and shared as `std::shared_ptr<const CIFilterEffect>`; may be applied from any
// thread, by several at once (a custom processor must itself be thread-safe). Applying never fails: an
// unknown filter name, or a filter that gives no output, hands the input image back.
//
// Parameter values reach the filter converted by kind: float, int and bool as numbers; string as text;
// color (r, g, b, a) as a colour; point (x, y) and size (width, height) as two-component vectors.
// Parameters the mapping does not name are ignored; a mapped parameter that is absent leaves the filter's
// own default.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Image.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Platform::Imaging {
class FilterRegistry;
}

namespace EffectsEngine {

struct BuiltInEffectRow;

class CIFilterEffect {
public:
    using Image = Platform::Imaging::Image;
    /// Effect parameter name → filter input key, applied in name order.
    using ParameterMapping = std::map<std::string, std::string>;
    /// (frame image, parameter values, frame time) → image.
    using CustomProcessor =
        std::function<Image(const Image&, const CoreMediaPlus::ParameterValues&, const CoreMediaPlus::Rational&)>;

    /// The named-filter form.
    static std::shared_ptr<const CIFilterEffect> named(std::string filterName, ParameterMapping parameterMapping);
    /// A custom effect: `filterName` is `customName`, the mapping is empty.
    static std::shared_ptr<const CIFilterEffect> custom(std::string customName, CustomProcessor processor);

    const std::string& filterName() const { return filterName_; }
    const ParameterMapping& parameterMapping() const { return parameterMapping_; }
    /// Empty for the named-filter form.
    const CustomProcessor& customProcessor() const { return customProcessor_; }
    bool isCustom() const { return static_cast<bool>(customProcessor_); }

    /// A custom effect runs its processor at time zero; a named filter is applied through the shared
    /// filter registry.
    Image apply(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const;
    /// The same through `registry`.
    Image apply(const Image& image, const CoreMediaPlus::ParameterValues& parameters,
                const Platform::Imaging::FilterRegistry& registry) const;
    /// A custom effect runs its processor at `time`; a named filter ignores the time.
    Image apply(const Image& image, const CoreMediaPlus::ParameterValues& parameters,
                const CoreMediaPlus::Rational& time) const;

    /// How a parameter value is handed to a filter.
    static Platform::Imaging::FilterValue filterValue(const CoreMediaPlus::ParameterValue& value);

    /// The effect of a built-in effect's row (BuiltInEffectTable.h): its kernel, each parameter mapped to the
    /// kernel input it feeds; a custom kernel's own effect (a new one on every call).
    static std::shared_ptr<const CIFilterEffect> fromRow(const BuiltInEffectRow& row);

    // The built-in effects, exactly as the catalogue rows of the same name build them (fromRow of the row).
    static std::shared_ptr<const CIFilterEffect> brightness();
    static std::shared_ptr<const CIFilterEffect> contrast();
    static std::shared_ptr<const CIFilterEffect> saturation();
    static std::shared_ptr<const CIFilterEffect> colorControls();
    static std::shared_ptr<const CIFilterEffect> exposure();
    static std::shared_ptr<const CIFilterEffect> gamma();
    static std::shared_ptr<const CIFilterEffect> hueAdjust();
    static std::shared_ptr<const CIFilterEffect> temperatureAndTint();
    static std::shared_ptr<const CIFilterEffect> vibrance();
    static std::shared_ptr<const CIFilterEffect> gaussianBlur();
    static std::shared_ptr<const CIFilterEffect> sharpen();
    /// A custom effect "RemoveBackground" around a new RemoveBackgroundProcessor, which it calls with the
    /// time in seconds (0 for a time with denominator 0).
    static std::shared_ptr<const CIFilterEffect> removeBackground();

    CIFilterEffect(const CIFilterEffect&) = delete;
    CIFilterEffect& operator=(const CIFilterEffect&) = delete;

private:
    CIFilterEffect(std::string filterName, ParameterMapping parameterMapping, CustomProcessor processor);

    const std::string filterName_;
    const ParameterMapping parameterMapping_;
    const CustomProcessor customProcessor_;
};

}  // namespace EffectsEngine
