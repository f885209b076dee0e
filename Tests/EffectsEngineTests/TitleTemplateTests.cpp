// Title templates: the three presets, the preset names and the flat JSON form.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Text/FontMatching.h"

using namespace EffectsEngine;
namespace Json = Platform::Core::Json;

namespace {

// Pins the values each title preset starts with and the flat JSON that a template is written to
// and read from. Every preset is a row pairing its raw name with its factory, so one loop can hold
// the factory, the lookup by name and a round trip through JSON text to the same expected values.
// The later tests take a factory's template or its JSON, alter it and check what reading accepts
// or refuses.
struct PresetRow {
    const char* name;
    TitleTemplate (*make)(std::string);
    double fontSize;
    // No value means the preset draws no background, which differs from a background of alpha 0.
    std::optional<TitleColor> background;
    TitlePoint position;
    TextAlignment alignment;
    bool shadow;
    TitleSize shadowOffset;
    double shadowBlur;
    bool outline;
    TitleColor outlineColor;
};

// Rows are filled by position, so a field added to or moved within PresetRow has to be matched in
// every row here.
const PresetRow presetTable[] = {
    {"lowerThird",
     &TitleTemplate::lowerThird,
     36,
     TitleColor{0, 0, 0, 0.6},
     {0.05, 0.15},
     TextAlignment::left,
     true,
     {1, -1},
     3,
     false,
     {0, 0, 0, 1}},
    {"centerTitle",
     &TitleTemplate::centerTitle,
     72,
     std::nullopt,
     {0.5, 0.5},
     TextAlignment::center,
     true,
     {2, -2},
     6,
     true,
     {0, 0, 0, 0.8}},
    {"creditsCrawl",
     &TitleTemplate::creditsCrawl,
     28,
     std::nullopt,
     {0.5, 0},
     TextAlignment::center,
     false,
     {2, -2},
     4,
     false,
     {0, 0, 0, 1}},
};

}  // namespace

TEST(TitleTemplate, PresetTable) {
    // The expected family comes from the matcher, not a literal, so the test also holds where
    // Helvetica Neue is not installed.
    const std::string drawnFamily = Platform::Text::matchedFontFamily("Helvetica Neue");
    EXPECT_FALSE(drawnFamily.empty());
    for (const auto& row : presetTable) {
        SCOPED_TRACE(row.name);
        const TitleTemplate t = row.make("Hello");
        EXPECT_EQ(t.text, "Hello");
        EXPECT_EQ(t.font, drawnFamily);  // the request's installed match, as the renderer draws it
        EXPECT_EQ(t.fontSize, row.fontSize);
        EXPECT_EQ(t.color, (TitleColor{1, 1, 1, 1}));
        EXPECT_EQ(t.backgroundColor, row.background);
        EXPECT_EQ(t.position, row.position);
        EXPECT_EQ(t.alignment, row.alignment);
        EXPECT_EQ(t.scale, 1);
        EXPECT_EQ(t.rotation, 0);
        EXPECT_EQ(t.opacity, 1);
        EXPECT_EQ(t.shadowEnabled, row.shadow);
        EXPECT_EQ(t.shadowOffset, row.shadowOffset);
        EXPECT_EQ(t.shadowBlur, row.shadowBlur);
        EXPECT_EQ(t.outlineEnabled, row.outline);
        EXPECT_EQ(t.outlineColor, row.outlineColor);
        EXPECT_EQ(t.outlineWidth, 2);

        // The row's name doubles as the preset's raw value; the assertion stops the test before an
        // empty optional is dereferenced.
        const auto preset = CoreMediaPlus::fromRawValue<TitlePreset>(row.name);
        ASSERT_TRUE(preset.has_value());
        EXPECT_EQ(makeTemplate(*preset, "Hello"), t);
        // Going through text means fractions such as 0.15 must survive both writing and parsing
        // for the templates to compare equal.
        EXPECT_EQ(TitleTemplate::fromJson(Json::parse(Json::writeCompact(t.toJson()))), t);
    }
    const auto all = CoreMediaPlus::allCases<TitlePreset>();
    // Asserted, not expected, because the indexing below needs three entries.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(CoreMediaPlus::rawValue(all[0]), "lowerThird");
    EXPECT_EQ(CoreMediaPlus::rawValue(all[2]), "creditsCrawl");
    // Raw names match by exact case.
    EXPECT_EQ(CoreMediaPlus::fromRawValue<TitlePreset>("LowerThird"), std::nullopt);
}

TEST(TitleTemplate, FontsAreMatchedNotRefused) {
    // An installed family is itself; an unknown one is the installed best match, never empty.
    const std::string installed = Platform::Text::matchedFontFamily("DejaVu Sans");
    // Needs DejaVu Sans installed on the machine running the tests.
    EXPECT_EQ(installed, "DejaVu Sans");
    EXPECT_FALSE(Platform::Text::matchedFontFamily("No Such Font 12345").empty());
    // Pattern syntax in a name is part of the name, not a style request.
    EXPECT_EQ(Platform::Text::matchedFontFamily("No Such Font:bold"),
              Platform::Text::matchedFontFamily("No Such Font 12345"));
}

TEST(TitleTemplate, JsonWithoutBackgroundHasNoBackgroundKeys) {
    TitleTemplate t = TitleTemplate::centerTitle("A <b>&amp;</b>");
    const Json::Value json = t.toJson();
    EXPECT_EQ(json.at("hasBgColor"), false);
    for (const char* key : {"bgColorR", "bgColorG", "bgColorB", "bgColorA"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json.at("alignment"), "center");
    EXPECT_EQ(json.at("outlineColorA"), 0.8);
    // The flag counts among the 24 keys and the four absent components do not, so a key added to
    // or dropped from the format fails here.
    EXPECT_EQ(json.size(), 24u);
    EXPECT_EQ(TitleTemplate::fromJson(json), t);

    // Four different values, so swapped components would show.
    t.backgroundColor = TitleColor{0.1, 0.2, 0.3, 0.4};
    const Json::Value withBackground = t.toJson();
    EXPECT_EQ(withBackground.at("bgColorB"), 0.3);
    EXPECT_EQ(TitleTemplate::fromJson(withBackground).backgroundColor, t.backgroundColor);
}

TEST(TitleTemplate, JsonReadingRules) {
    // Has a background, which the case erasing bgColorA relies on: with hasBgColor false that key
    // would not be missed.
    const Json::Value good = TitleTemplate::lowerThird("x").toJson();

    // Here hasBgColor is false, so a lone bgColorR neither makes a background nor fails for want
    // of the other three, and an unknown key is passed over.
    Json::Value ignoredBackground = TitleTemplate::centerTitle("x").toJson();
    ignoredBackground["bgColorR"] = 1.0;
    ignoredBackground["somethingElse"] = "ignored";
    EXPECT_EQ(TitleTemplate::fromJson(ignoredBackground).backgroundColor, std::nullopt);

    struct Case {
        const char* what;
        std::function<void(Json::Value&)> spoil;
    };
    const Case cases[] = {
        {"missing outlineWidth", [](Json::Value& j) { j.erase("outlineWidth"); }},
        {"background promised but absent", [](Json::Value& j) { j.erase("bgColorA"); }},
        {"unknown alignment", [](Json::Value& j) { j["alignment"] = "justified"; }},
        {"alignment of another case", [](Json::Value& j) { j["alignment"] = "Center"; }},
        {"text of the wrong type", [](Json::Value& j) { j["text"] = 3; }},
        {"bool of the wrong type", [](Json::Value& j) { j["shadowEnabled"] = 1; }},
        {"number of the wrong type", [](Json::Value& j) { j["fontSize"] = "36"; }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        Json::Value json = good;
        c.spoil(json);
        EXPECT_THROW(TitleTemplate::fromJson(json), Json::DecodeError) << c.what;
    }
    // A top-level value that is not an object must raise the same error type as a bad field.
    EXPECT_THROW(TitleTemplate::fromJson(Json::Value::array()), Json::DecodeError);
}
