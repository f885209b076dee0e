#pragma once
// BuiltInEffectDescriptor: one row of the built-in effect catalogue — its id ("builtin." + the effect's
// key, which an effect instance stores as its pluginID), display name, browser category, parameters in
// display order, and the factory of the filter effect that renders it. Made from the row of the same id in
// the built-in effect table (BuiltInEffectTable.h).
//
// Rows live in the catalogue (BuiltInEffects.h) and are only read; `makeEffect` may be called from any
// thread and returns a new, independent filter effect on every call.

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "EffectsEngine/BuiltInEffectCategory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EffectsEngine {

class CIFilterEffect;

struct BuiltInEffectDescriptor {
    std::string id;
    std::string name;
    BuiltInEffectCategory category;
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors;
    std::function<std::shared_ptr<const CIFilterEffect>()> makeEffect;
};

}  // namespace EffectsEngine
