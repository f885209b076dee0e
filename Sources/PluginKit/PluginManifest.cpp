/*
 * Converts a manifest to and from JSON. Both writers share one ordered builder, so text and value
 * hold the same fields, while the reader fetches each key through helpers that throw, so a caller
 * gets a complete manifest or an exception.
 */
#include "PluginKit/PluginManifest.h"

#include <nlohmann/json.hpp>

namespace PluginKit {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::enumFromJson;
using CoreMediaPlus::rawValue;

namespace {

// Field order; ordered_json keeps insertion order where Json::Value sorts.
nlohmann::ordered_json orderedJson(const PluginManifest& manifest) {
    nlohmann::ordered_json json;
    json["identifier"] = manifest.identifier;
    json["name"] = manifest.name;
    json["version"] = manifest.version;
    json["author"] = manifest.author;
    json["category"] = std::string(rawValue(manifest.category));
    json["minimumHostVersion"] = manifest.minimumHostVersion;
    // Set up as an array before the loop so that a manifest without capabilities writes
    // "capabilities":[] rather than null or no key at all. fromJson requires an array there, so
    // such a manifest can still be read back.
    json["capabilities"] = nlohmann::ordered_json::array();
    for (const auto capability : manifest.capabilities)
        json["capabilities"].push_back(std::string(rawValue(capability)));
    return json;
}

}  // namespace

Json::Value PluginManifest::toJson() const { return Json::Value(orderedJson(*this)); }

std::string PluginManifest::toJsonText() const { return orderedJson(*this).dump(); }

PluginManifest PluginManifest::fromJson(const Json::Value& json) {
    // Filled as a local, so a throw halfway leaves no partly read manifest behind.
    PluginManifest manifest;
    manifest.identifier = Json::stringAt(json, "identifier");
    manifest.name = Json::stringAt(json, "name");
    manifest.version = Json::stringAt(json, "version");
    manifest.author = Json::stringAt(json, "author");
    manifest.category = enumFromJson<PluginCategory>(Json::requireKey(json, "category"));
    manifest.minimumHostVersion = Json::stringAt(json, "minimumHostVersion");
    for (const auto& entry : Json::requireArray(Json::requireKey(json, "capabilities")))
        manifest.capabilities.insert(enumFromJson<PluginCapability>(entry));
    return manifest;
}

}  // namespace PluginKit
