#pragma once
// BuiltInEffectTable: the built-in video effects, one row each. A row names the effect (its id, which effect
// instances and project files store as their pluginID, its display name and browser category), the kernel that
// renders it, and its parameters once each: the descriptor (name — the key of the instance's values and of
// project files —, display name, kind, default, range) beside the kernel input it feeds.
//
// Everything else is made from the rows: the catalogue (BuiltInEffects: its descriptors, the effects browser's
// list, the defaults a new instance starts with, the range checks of commands), the filter effect that renders an
// instance (the kernel looked up by name, each parameter handed to its input; CIFilterEffect::fromRow) and the
// inspector's parameter rows (one editor row per descriptor). A new effect over an existing kernel is a new row;
// a new kernel is a filter of the imaging layer (Platform/Imaging/FilterNames.h and its family's file).
//
// A kernel is an imaging filter's registered name, or the name of a custom kernel that only code can make
// (`removeBackgroundKernel`: CIFilterEffect::removeBackground); a custom kernel's parameters feed no input key.
// Built once on first use (thread-safe), never changed; readable from any thread.

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "EffectsEngine/BuiltInEffectCategory.h"

#include <string_view>
#include <vector>

namespace EffectsEngine {

struct BuiltInEffectParameter {
    CoreMediaPlus::ParameterDescriptor descriptor;
    /// The kernel's input the value goes to ("inputBrightness"); empty for a custom kernel.
    std::string_view inputKey;
};

struct BuiltInEffectRow {
    std::string_view id;
    std::string_view name;
    BuiltInEffectCategory category;
    std::string_view kernel;
    std::vector<BuiltInEffectParameter> parameters;
};

/// The custom kernel of "Remove Background".
inline constexpr std::string_view removeBackgroundKernel = "RemoveBackground";

/// The rows in catalogue order.
const std::vector<BuiltInEffectRow>& builtInEffectTable();
/// The row with that id (exactly); null when none has it.
const BuiltInEffectRow* builtInEffectRow(std::string_view id);

}  // namespace EffectsEngine
