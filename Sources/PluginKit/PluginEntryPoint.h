#pragma once
// The entry point of a plug-in bundle's shared object.
//
// A bundle is a folder "<Name>.plugin" holding "manifest.json" (the manifest's JSON form) and the shared object
// "<Name>.so". The shared object exports, with C linkage:
// - `orvantaPluginAbiVersion`: a `std::uint32_t` constant equal to `PluginKit::pluginAbiVersion` of the headers it
//   was built with. The host reads it from the file before loading anything and refuses any other value.
// - `orvantaPluginBundle`: takes nothing and returns a new `PluginKit::PluginBundle*` that the host owns and
//   deletes, or null when it cannot make one. No exception may leave it.
// `ORVANTA_PLUGIN_BUNDLE(Type)` defines both for a default-constructible bundle type.
//
// A plug-in links no Orvanta library: its references to PluginKit, CoreMediaPlus and Platform::Imaging are
// resolved against the host's own definitions when it is loaded (a host that loads plug-ins exports them), so it
// must be built with the same compiler and headers as the host.

#include "PluginKit/PluginBundle.h"

#include <cstdint>

namespace PluginKit {

/// Raised whenever the layout or meaning of the plug-in classes changes.
inline constexpr std::uint32_t pluginAbiVersion = 1;
inline constexpr const char* pluginAbiVersionSymbol = "orvantaPluginAbiVersion";
inline constexpr const char* pluginEntryPointSymbol = "orvantaPluginBundle";

using PluginEntryPoint = PluginBundle* (*)();

}  // namespace PluginKit

#define ORVANTA_PLUGIN_BUNDLE(BundleType)                                                              \
    extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion;     \
    extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion =    \
        PluginKit::pluginAbiVersion;                                                                   \
    extern "C" __attribute__((visibility("default"))) PluginKit::PluginBundle* orvantaPluginBundle() { \
        try {                                                                                          \
            return new BundleType();                                                                   \
        } catch (...) {                                                                                \
            return nullptr;                                                                            \
        }                                                                                              \
    }
