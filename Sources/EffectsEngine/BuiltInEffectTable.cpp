/*
 * Builds the effect rows once and finds them by id. The table lives in a function-local static, so
 * references and row pointers handed out stay valid until static objects are destroyed at exit.
 * Lookup goes through the same accessor, so whichever call comes first builds the table.
 */
#include "EffectsEngine/BuiltInEffectTable.h"

#include "EffectsEngine/RemoveBackgroundParameters.h"
#include "Platform/Imaging/FilterNames.h"

#include <numbers>

namespace EffectsEngine {

namespace {

// Row order is the catalogue order. Ids are stored in project files, so changing one makes lookup
// fail for instances already saved. The brightness, contrast and saturation rows share one kernel
// with Color Controls but list a single parameter each, so the row supplies nothing for that
// kernel's other inputs.
std::vector<BuiltInEffectRow> makeTable() {
    using P = CoreMediaPlus::ParameterDescriptor;
    using Category = BuiltInEffectCategory;
    namespace Kernel = Platform::Imaging::FilterName;
    namespace Input = Platform::Imaging::InputKey;
    // These three parameters each feed their own single-purpose row and Color Controls, so a
    // changed default or range affects both effects. The numbers are default, minimum, maximum:
    // contrast starts at 1.0 within 0.0 to 4.0.
    const BuiltInEffectParameter brightness{P::Float{"brightness", "Brightness", 0.0, -1.0, 1.0}, Input::brightness};
    const BuiltInEffectParameter contrast{P::Float{"contrast", "Contrast", 1.0, 0.0, 4.0}, Input::contrast};
    const BuiltInEffectParameter saturation{P::Float{"saturation", "Saturation", 1.0, 0.0, 3.0}, Input::saturation};
    std::vector<BuiltInEffectParameter> removeBackground;
    // Descriptors are taken from their own definition, not restated here, and `{}` leaves the
    // input key empty because this kernel is made in code.
    for (const P& descriptor : RemoveBackgroundParameters::descriptors()) removeBackground.push_back({descriptor, {}});

    // id, name, category, kernel, parameters (descriptor: name, display name, default, range; the input it feeds)
    return {
        {"builtin.brightness", "Brightness", Category::colorCorrection, Kernel::colorControls, {brightness}},
        {"builtin.contrast", "Contrast", Category::colorCorrection, Kernel::colorControls, {contrast}},
        {"builtin.saturation", "Saturation", Category::colorCorrection, Kernel::colorControls, {saturation}},
        {"builtin.colorControls",
         "Color Controls",
         Category::colorCorrection,
         Kernel::colorControls,
         {brightness, contrast, saturation}},
        {"builtin.exposure",
         "Exposure",
         Category::colorCorrection,
         Kernel::exposureAdjust,
         {{P::Float{"ev", "EV", 0.0, -10.0, 10.0}, Input::ev}}},
        {"builtin.gamma",
         "Gamma",
         Category::colorCorrection,
         Kernel::gammaAdjust,
         {{P::Float{"gamma", "Gamma", 1.0, 0.25, 4.0}, Input::power}}},
        {"builtin.hueAdjust",
         "Hue Adjust",
         Category::colorCorrection,
         Kernel::hueAdjust,
         {{P::Float{"angle", "Angle (radians)", 0.0, -std::numbers::pi, std::numbers::pi}, Input::angle}}},
        {"builtin.temperatureAndTint",
         "Temperature & Tint",
         Category::colorCorrection,
         Kernel::temperatureAndTint,
         {{P::Point{"neutral", "Neutral", 6500.0, 0.0}, Input::neutral},
          {P::Point{"targetNeutral", "Target Neutral", 6500.0, 0.0}, Input::targetNeutral}}},
        {"builtin.vibrance",
         "Vibrance",
         Category::colorCorrection,
         Kernel::vibrance,
         {{P::Float{"amount", "Amount", 0.0, -1.0, 1.0}, Input::amount}}},
        {"builtin.gaussianBlur",
         "Gaussian Blur",
         Category::blur,
         Kernel::gaussianBlur,
         {{P::Float{"radius", "Radius", 10.0, 0.0, 100.0}, Input::radius}}},
        {"builtin.sharpen",
         "Sharpen",
         Category::sharpen,
         Kernel::sharpenLuminance,
         {{P::Float{"sharpness", "Sharpness", 0.4, 0.0, 2.0}, Input::sharpness},
          {P::Float{"radius", "Radius", 1.69, 0.0, 20.0}, Input::radius}}},
        {"builtin.removeBackground", "Remove Background", Category::keying, removeBackgroundKernel, removeBackground},
    };
}

}  // namespace

const std::vector<BuiltInEffectRow>& builtInEffectTable() {
    static const std::vector<BuiltInEffectRow> table = makeTable();
    return table;
}

const BuiltInEffectRow* builtInEffectRow(std::string_view id) {
    // Iterating by reference matters: the address returned must be that of the stored row, not of
    // a loop copy. The first match wins, so a second row with the same id would never be found.
    for (const auto& row : builtInEffectTable())
        if (row.id == id) return &row;
    // Matching is exact, so "brightness" without its "builtin." prefix ends here, and callers must
    // handle null.
    return nullptr;
}

}  // namespace EffectsEngine
