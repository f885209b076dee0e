#pragma once
// BuiltInEffects: the fixed catalogue of the twelve video effects a user can put on a clip, and lookups
// over it. Its rows are made from the built-in effect table (BuiltInEffectTable.h), where each effect, its
// kernel and its parameters are named once. Built once on first use (thread-safe) and never changed; every function may
// be called from any thread. An id that names no row is not an error: lookups give nothing or an empty map, and the
// compositor then treats the id as an imaging filter name.

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/BuiltInEffectDescriptor.h"
#include "EffectsEngine/CIFilterEffect.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EffectsEngine::BuiltInEffects {

/// The rows in catalogue order: brightness, contrast, saturation, colorControls, exposure, gamma, hueAdjust,
/// temperatureAndTint, vibrance, gaussianBlur, sharpen, removeBackground.
const std::vector<BuiltInEffectDescriptor>& all();

/// The row whose id equals `id` exactly (case-sensitive); null when none does. Points into `all()`.
const BuiltInEffectDescriptor* descriptor(std::string_view id);

/// The rows of `category`, in catalogue order; empty for a category without rows.
std::vector<const BuiltInEffectDescriptor*> descriptors(BuiltInEffectCategory category);

/// The value a descriptor starts at: float, int, bool, color, point and string defaults as values of the
/// same kind; a choice as the int of its default index.
CoreMediaPlus::ParameterValue defaultValue(const CoreMediaPlus::ParameterDescriptor& descriptor);

/// One entry per parameter of the row with that id, keyed by parameter name (a later duplicate name wins);
/// empty for an id that names no row.
CoreMediaPlus::ParameterValues::Map defaultValues(std::string_view id);

/// Why `value` cannot be given to the number parameter `parameter` of the row with that id: a number outside
/// the parameter's declared range, or not finite. The text names the parameter and its range. Nothing for a
/// value within range, a parameter that is not a number with a range, or an id that names no row.
std::optional<std::string> rangeRefusal(std::string_view id, std::string_view parameter,
                                        const CoreMediaPlus::ParameterValue& value);

/// `makeEffect()` of the row with that id; null for an id that names no row.
std::shared_ptr<const CIFilterEffect> createEffect(std::string_view id);

}  // namespace EffectsEngine::BuiltInEffects
