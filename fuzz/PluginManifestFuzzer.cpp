// Plug-in manifests as a bundle ships them: JSON text that is either a manifest or a decode error; a
// manifest writes out and reads back equal.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PluginKit/PluginManifest.h"
#include "Platform/Core/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PluginKit::PluginManifest manifest;
    try {
        manifest = PluginKit::PluginManifest::fromJson(Platform::Core::Json::parse(text));
    } catch (const std::exception&) {
        return 0;
    }
    if (PluginKit::PluginManifest::fromJson(Platform::Core::Json::parse(manifest.toJsonText())) != manifest)
        std::abort();
    return 0;
}
