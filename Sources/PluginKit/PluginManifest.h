#pragma once
// PluginManifest: what a plug-in bundle declares about itself — identity, display texts, the kind of
// processor it provides (`category`), the lowest host version it accepts and its capabilities.
//
// JSON: {"identifier", "name", "version", "author", "category", "minimumHostVersion", "capabilities"}
// (`toJsonText` writes them in this order), all required; category and capabilities are their case names, matched
// exactly. Capabilities are a set: a repeated entry reads once, and they are written in case order.

#include "CoreMediaPlus/NamedEnum.h"
#include "Platform/Core/Json.h"

#include <set>
#include <string>

namespace PluginKit {

struct PluginManifest {
    enum class PluginCategory { videoEffect, audioEffect, transition, generator, codec, exportFormat };
    enum class PluginCapability { gpuAccelerated, realTimeCapable, supportsHDR, supportsMultiChannel, keyframeable };

    std::string identifier;
    std::string name;
    std::string version;
    std::string author;
    PluginCategory category = PluginCategory::videoEffect;
    std::string minimumHostVersion;
    std::set<PluginCapability> capabilities;

    friend bool operator==(const PluginManifest&, const PluginManifest&) = default;

    /// The JSON value (whose object keys, like every Json::Value, iterate sorted).
    Platform::Core::Json::Value toJson() const;
    /// Compact JSON text with the keys in field order.
    std::string toJsonText() const;
    /// Throws `Platform::Core::Json::DecodeError` for a missing key, a wrong JSON type or an unknown
    /// category or capability name.
    static PluginManifest fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace PluginKit

template <>
struct CoreMediaPlus::EnumCases<PluginKit::PluginManifest::PluginCategory> {
    static constexpr std::string_view typeName = "PluginCategory";
    static constexpr auto names = std::to_array<std::string_view>(
        {"videoEffect", "audioEffect", "transition", "generator", "codec", "exportFormat"});
};

template <>
struct CoreMediaPlus::EnumCases<PluginKit::PluginManifest::PluginCapability> {
    static constexpr std::string_view typeName = "PluginCapability";
    static constexpr auto names = std::to_array<std::string_view>(
        {"gpuAccelerated", "realTimeCapable", "supportsHDR", "supportsMultiChannel", "keyframeable"});
};
