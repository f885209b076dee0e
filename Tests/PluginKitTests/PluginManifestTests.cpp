/*
 * Checks how a plug-in manifest is written to JSON and read back. Two helpers give the same
 * manifest as a C++ value and as JSON, so that a test can start from either side and change one
 * thing. The first tests fix the written text, the round trip and the set behaviour of the
 * capabilities. The last one breaks one key at a time and compares the kind of decoding error
 * thrown.
 */
#include "PluginKit/PluginManifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using PluginKit::PluginManifest;
using Capability = PluginManifest::PluginCapability;
using Category = PluginManifest::PluginCategory;
namespace Json = Platform::Core::Json;
using DecodeKind = Json::DecodeError::Kind;

PluginManifest sampleManifest() {
    return {"sample.invertEffect",
            "Invert",
            "1.0.0",
            "Orvanta",
            Category::videoEffect,
            "1.0.0",
            {Capability::keyframeable, Capability::gpuAccelerated}};
}

// Parsed anew on each call, so a test may change or erase keys without touching another test's
// copy.
Json::Value sampleJson() {
    return Json::parse(R"({"identifier": "sample.invertEffect", "name": "Invert", "version": "1.0.0",
        "author": "Orvanta", "category": "videoEffect", "minimumHostVersion": "1.0.0",
        "capabilities": ["keyframeable", "gpuAccelerated"]})");
}

TEST(PluginManifestTests, WritesTheSevenKeysInFieldOrder) {
    // The text is compared whole, so key order and spacing count too. The sample names
    // keyframeable first, yet gpuAccelerated is written first: the order in the braces does not
    // reach the output.
    EXPECT_EQ(
        sampleManifest().toJsonText(),
        R"({"identifier":"sample.invertEffect","name":"Invert","version":"1.0.0","author":"Orvanta",)"
        R"("category":"videoEffect","minimumHostVersion":"1.0.0","capabilities":["gpuAccelerated","keyframeable"]})");
}

TEST(PluginManifestTests, RoundTripsEveryCategoryAndCapability) {
    for (const auto category : CoreMediaPlus::allCases<Category>()) {
        auto manifest = sampleManifest();
        manifest.category = category;
        // The sample already holds two of these; inserting them again changes nothing in a set.
        for (const auto capability : CoreMediaPlus::allCases<Capability>()) manifest.capabilities.insert(capability);
        EXPECT_EQ(PluginManifest::fromJson(manifest.toJson()), manifest);
        EXPECT_EQ(PluginManifest::fromJson(Json::parse(manifest.toJsonText())), manifest);
    }
}

TEST(PluginManifestTests, CapabilitiesAreASet) {
    auto twice = sampleJson();
    // Two plain strings in braces become a JSON array; only a list of string-and-value pairs would
    // become an object.
    twice["capabilities"] = {"supportsHDR", "supportsHDR"};
    const auto manifest = PluginManifest::fromJson(twice);
    EXPECT_EQ(manifest.capabilities, std::set<Capability>{Capability::supportsHDR});
    EXPECT_EQ(manifest.toJson()["capabilities"], Json::parse(R"(["supportsHDR"])"));

    auto none = sampleJson();
    // An empty list is valid and is written back as an empty array, whereas a missing key is
    // refused further down.
    none["capabilities"] = Json::Value::array();
    EXPECT_TRUE(PluginManifest::fromJson(none).capabilities.empty());
    EXPECT_EQ(PluginManifest::fromJson(none).toJson()["capabilities"], Json::Value::array());
}

TEST(PluginManifestTests, RefusesMalformedManifests) {
    struct Case {
        std::string description;
        std::string key;
        Json::Value value;  // null: the key is removed
        DecodeKind kind;
    };
    const std::vector<Case> cases{
        {"category differing only in letter case", "category", "Transition", DecodeKind::dataCorrupted},
        {"unknown capability", "capabilities", Json::parse(R"(["realtimeCapable"])"), DecodeKind::dataCorrupted},
        {"category not a string", "category", 3, DecodeKind::typeMismatch},
        {"capabilities not an array", "capabilities", "gpuAccelerated", DecodeKind::typeMismatch},
        {"version not a string", "version", 1.0, DecodeKind::typeMismatch},
        {"missing identifier", "identifier", nullptr, DecodeKind::keyNotFound},
        {"missing capabilities", "capabilities", nullptr, DecodeKind::keyNotFound},
        {"missing minimum host version", "minimumHostVersion", nullptr, DecodeKind::keyNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto json = sampleJson();
        // A null in the table stands for an absent key, so this table cannot express a key whose
        // value is JSON null.
        if (c.value.is_null()) json.erase(c.key);
        else json[c.key] = c.value;
        try {
            PluginManifest::fromJson(json);
            // Not fatal, so the remaining cases still run after one has decoded by mistake.
            ADD_FAILURE() << "decoded";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
}

}  // namespace
