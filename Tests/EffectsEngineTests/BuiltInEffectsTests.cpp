/*
 * Pins down the catalogue of built-in effects by comparing it with a second, hand-written copy of
 * its rows. The two are walked in step, so ids, order, parameters, defaults, ranges and filter
 * bindings must agree row by row. Further tests cover the ways into the catalogue: lookup by id,
 * listing by category, the static factories and the category names as text and JSON. They rest on
 * the same ids and row order, so adding, moving or renaming a row means updating the table here as
 * well as the index and list checks further down.
 */
#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;

// What one parameter descriptor must report. kind is compared with the descriptor's caseName(),
// and the bounds stay empty for anything but a float.
struct ExpectedParameter {
    std::string name, displayName, kind;
    ParameterValue defaultValue;
    std::optional<double> min = std::nullopt, max = std::nullopt;
};

// One expected catalogue row. mapping goes from parameter name to the filter's input key; leaving
// it empty also makes the test expect a custom effect.
struct ExpectedRow {
    std::string id, name;
    BuiltInEffectCategory category;
    std::vector<ExpectedParameter> parameters;
    std::string filterName;
    std::map<std::string, std::string> mapping;
};

const auto f = ParameterValue::ofFloat;
// These three are shared by the single-control rows and by Color Controls. They must stay above
// the catalogue that copies them, because objects at namespace scope in one file are initialised
// from top to bottom.
const ExpectedParameter brightness{"brightness", "Brightness", "float", f(0), -1, 1};
const ExpectedParameter contrast{"contrast", "Contrast", "float", f(1), 0, 4};
const ExpectedParameter saturation{"saturation", "Saturation", "float", f(1), 0, 3};

// Order is part of the expectation: row i is checked against row i of BuiltInEffects::all(), and
// parameters are matched by position too. Counting from 0, sharpen is row 10 and backgroundMode is
// parameter 4 of the last row, and tests below use both positions directly. A float entry gives
// default, minimum and maximum; the other kinds stop after the default.
const std::vector<ExpectedRow> catalogue{
    {"builtin.brightness",
     "Brightness",
     BuiltInEffectCategory::colorCorrection,
     {brightness},
     "CIColorControls",
     {{"brightness", "inputBrightness"}}},
    {"builtin.contrast",
     "Contrast",
     BuiltInEffectCategory::colorCorrection,
     {contrast},
     "CIColorControls",
     {{"contrast", "inputContrast"}}},
    {"builtin.saturation",
     "Saturation",
     BuiltInEffectCategory::colorCorrection,
     {saturation},
     "CIColorControls",
     {{"saturation", "inputSaturation"}}},
    {"builtin.colorControls",
     "Color Controls",
     BuiltInEffectCategory::colorCorrection,
     {brightness, contrast, saturation},
     "CIColorControls",
     {{"brightness", "inputBrightness"}, {"contrast", "inputContrast"}, {"saturation", "inputSaturation"}}},
    {"builtin.exposure",
     "Exposure",
     BuiltInEffectCategory::colorCorrection,
     {{"ev", "EV", "float", f(0), -10, 10}},
     "CIExposureAdjust",
     {{"ev", "inputEV"}}},
    {"builtin.gamma",
     "Gamma",
     BuiltInEffectCategory::colorCorrection,
     {{"gamma", "Gamma", "float", f(1), 0.25, 4}},
     "CIGammaAdjust",
     {{"gamma", "inputPower"}}},
    {"builtin.hueAdjust",
     "Hue Adjust",
     BuiltInEffectCategory::colorCorrection,
     {{"angle", "Angle (radians)", "float", f(0), -std::numbers::pi, std::numbers::pi}},
     "CIHueAdjust",
     {{"angle", "inputAngle"}}},
    {"builtin.temperatureAndTint",
     "Temperature & Tint",
     BuiltInEffectCategory::colorCorrection,
     {{"neutral", "Neutral", "point", ParameterValue::ofPoint(6500, 0)},
      {"targetNeutral", "Target Neutral", "point", ParameterValue::ofPoint(6500, 0)}},
     "CITemperatureAndTint",
     {{"neutral", "inputNeutral"}, {"targetNeutral", "inputTargetNeutral"}}},
    {"builtin.vibrance",
     "Vibrance",
     BuiltInEffectCategory::colorCorrection,
     {{"amount", "Amount", "float", f(0), -1, 1}},
     "CIVibrance",
     {{"amount", "inputAmount"}}},
    {"builtin.gaussianBlur",
     "Gaussian Blur",
     BuiltInEffectCategory::blur,
     {{"radius", "Radius", "float", f(10), 0, 100}},
     "CIGaussianBlur",
     {{"radius", "inputRadius"}}},
    {"builtin.sharpen",
     "Sharpen",
     BuiltInEffectCategory::sharpen,
     {{"sharpness", "Sharpness", "float", f(0.4), 0, 2}, {"radius", "Radius", "float", f(1.69), 0, 20}},
     "CISharpenLuminance",
     {{"sharpness", "inputSharpness"}, {"radius", "inputRadius"}}},
    {"builtin.removeBackground",
     "Remove Background",
     BuiltInEffectCategory::keying,
     {{"trackSubject", "Track Subject", "bool", ParameterValue::ofBool(true)},
      {"trackingSmoothing", "Tracking Smoothing", "float", f(0.5), 0, 0.95},
      {"edgeSoftness", "Edge Softness", "float", f(4), 0, 40},
      {"edgeShift", "Edge Shift", "float", f(0), -1, 1},
      {"backgroundMode", "Background", "choice", ParameterValue::ofInt(0)},
      {"backgroundBlur", "Background Blur", "float", f(25), 0, 100},
      {"backgroundColor", "Background Color", "color", ParameterValue::ofColor(0.08, 0.09, 0.12, 1)},
      {"backgroundImagePath", "Background Image", "string", ParameterValue::ofString("")},
      {"showMatte", "Show Matte", "bool", ParameterValue::ofBool(false)}},
     "RemoveBackground",
     {}},
};

// Field values are checked with EXPECT so that one run shows many differences, while ASSERT guards
// the sizes and pointers that later lines index or dereference.
TEST(BuiltInEffects, CatalogueRowsOrderDefaultsAndFilters) {
    const auto& rows = BuiltInEffects::all();
    // Must stop the test on a mismatch, since the loop runs to rows.size() and uses the same index
    // into catalogue.
    ASSERT_EQ(rows.size(), catalogue.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& expected = catalogue[i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(row.id, expected.id);
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.category, expected.category);

        ASSERT_EQ(row.parameterDescriptors.size(), expected.parameters.size());
        const auto defaults = BuiltInEffects::defaultValues(row.id);
        // Equal counts plus the lookup of each expected name below leave no room for a surplus
        // default: sharpen must give exactly sharpness and radius.
        EXPECT_EQ(defaults.size(), expected.parameters.size());
        for (std::size_t p = 0; p < expected.parameters.size(); ++p) {
            const auto& descriptor = row.parameterDescriptors[p];
            const auto& parameter = expected.parameters[p];
            SCOPED_TRACE(parameter.name);
            EXPECT_EQ(descriptor.name(), parameter.name);
            EXPECT_EQ(descriptor.displayName(), parameter.displayName);
            EXPECT_EQ(descriptor.caseName(), parameter.kind);
            EXPECT_EQ(defaults.at(parameter.name), parameter.defaultValue);
            if (const auto* range = descriptor.getIf<ParameterDescriptor::Float>()) {
                // Wrapping the real bound in an optional lets a table entry without one show up as
                // a plain mismatch.
                EXPECT_EQ(std::optional(range->min), parameter.min);
                EXPECT_EQ(std::optional(range->max), parameter.max);
            } else {
                // Catches a table entry that lists a lower bound for a parameter whose descriptor
                // has no float range.
                EXPECT_FALSE(parameter.min.has_value());
            }
        }

        const auto effect = row.makeEffect();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->filterName(), expected.filterName);
        EXPECT_EQ(effect->parameterMapping(),
                  (CIFilterEffect::ParameterMapping(expected.mapping.begin(), expected.mapping.end())));
        // In the table just builtin.removeBackground has no mapping, so it alone must be custom.
        EXPECT_EQ(effect->isCustom(), expected.mapping.empty());
    }
}

// The catalogue test checks only that this parameter is a choice, so the option texts and their
// order are pinned here.
TEST(BuiltInEffects, BackgroundChoiceOffersItsFourModes) {
    const auto& parameters = BuiltInEffects::descriptor("builtin.removeBackground")->parameterDescriptors;
    // Position 4 comes after trackSubject, trackingSmoothing, edgeSoftness and edgeShift. If
    // another kind of parameter moved there, getIf would give null and the next line would stop
    // the test.
    const auto* choice = parameters[4].getIf<ParameterDescriptor::Choice>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->options, (std::vector<std::string>{"Blurred Original", "Solid Color", "Transparent", "Image"}));
}

// Building by static factory and building by row id must agree on filter and mapping. The list is
// kept by hand, so a new factory is covered only once it is added here.
TEST(BuiltInEffects, StaticFactoriesBuildWhatTheRowsBuild) {
    const std::vector<std::pair<std::string, std::shared_ptr<const CIFilterEffect>>> factories{
        {"builtin.brightness", CIFilterEffect::brightness()},
        {"builtin.contrast", CIFilterEffect::contrast()},
        {"builtin.saturation", CIFilterEffect::saturation()},
        {"builtin.colorControls", CIFilterEffect::colorControls()},
        {"builtin.exposure", CIFilterEffect::exposure()},
        {"builtin.gamma", CIFilterEffect::gamma()},
        {"builtin.hueAdjust", CIFilterEffect::hueAdjust()},
        {"builtin.temperatureAndTint", CIFilterEffect::temperatureAndTint()},
        {"builtin.vibrance", CIFilterEffect::vibrance()},
        {"builtin.gaussianBlur", CIFilterEffect::gaussianBlur()},
        {"builtin.sharpen", CIFilterEffect::sharpen()},
        {"builtin.removeBackground", CIFilterEffect::removeBackground()},
    };
    for (const auto& [id, effect] : factories) {
        SCOPED_TRACE(id);
        const auto fromRow = BuiltInEffects::createEffect(id);
        ASSERT_NE(fromRow, nullptr);
        EXPECT_NE(fromRow, effect);  // a new object on every call
        EXPECT_EQ(fromRow->filterName(), effect->filterName());
        EXPECT_EQ(fromRow->parameterMapping(), effect->parameterMapping());
    }
}

// An unknown id is an ordinary result, not an error: the lookups answer with null or an empty set.
TEST(BuiltInEffects, LookupsAreExactAndUnknownIdsGiveNothing) {
    // Near misses of real ids, such as a missing prefix, a capital letter, a filter name or a
    // trailing space. Trimming or ignoring case in the lookup would turn some of them into
    // matches.
    for (const char* id : {"brightness", "builtin.Brightness", "", "CIColorControls", "builtin.brightness "}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BuiltInEffects::descriptor(id), nullptr);
        EXPECT_TRUE(BuiltInEffects::defaultValues(id).empty());
        EXPECT_EQ(BuiltInEffects::createEffect(id), nullptr);
    }
    // Compares addresses, so descriptor() must point at the row held by all() and not at a copy.
    // The index shifts when a row is inserted before sharpen.
    EXPECT_EQ(BuiltInEffects::descriptor("builtin.sharpen"), &BuiltInEffects::all()[10]);
}

TEST(BuiltInEffects, CategoriesListTheirRowsInCatalogueOrder) {
    const auto ids = [](BuiltInEffectCategory category) {
        std::vector<std::string> result;
        for (const auto* row : BuiltInEffects::descriptors(category)) result.push_back(row->id);
        return result;
    };
    EXPECT_EQ(ids(BuiltInEffectCategory::colorCorrection),
              (std::vector<std::string>{"builtin.brightness", "builtin.contrast", "builtin.saturation",
                                        "builtin.colorControls", "builtin.exposure", "builtin.gamma",
                                        "builtin.hueAdjust", "builtin.temperatureAndTint", "builtin.vibrance"}));
    EXPECT_EQ(ids(BuiltInEffectCategory::blur), (std::vector<std::string>{"builtin.gaussianBlur"}));
    EXPECT_EQ(ids(BuiltInEffectCategory::sharpen), (std::vector<std::string>{"builtin.sharpen"}));
    EXPECT_EQ(ids(BuiltInEffectCategory::keying), (std::vector<std::string>{"builtin.removeBackground"}));
    // A category without rows must give an empty list rather than fail.
    EXPECT_TRUE(ids(BuiltInEffectCategory::stylize).empty());
    EXPECT_TRUE(ids(BuiltInEffectCategory::distortion).empty());
}

TEST(BuiltInEffects, CategoryTextAndJson) {
    using CoreMediaPlus::enumFromJson;
    using CoreMediaPlus::enumToJson;
    // The names are collected in allCases order, so reordering the enumerators fails here just as
    // renaming one does.
    const auto all = CoreMediaPlus::allCases<BuiltInEffectCategory>();
    std::vector<std::string> names;
    for (auto category : all) names.emplace_back(CoreMediaPlus::rawValue(category));
    EXPECT_EQ(names,
              (std::vector<std::string>{"colorCorrection", "blur", "sharpen", "stylize", "distortion", "keying"}));

    EXPECT_EQ(enumToJson(BuiltInEffectCategory::colorCorrection), nlohmann::json("colorCorrection"));
    EXPECT_EQ(enumFromJson<BuiltInEffectCategory>(nlohmann::json("keying")), BuiltInEffectCategory::keying);
    // Matching is case-sensitive, and the two readers report a miss differently: the JSON one
    // throws, fromRawValue returns an empty optional.
    EXPECT_THROW(enumFromJson<BuiltInEffectCategory>(nlohmann::json("Blur")), Platform::Core::Json::DecodeError);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<BuiltInEffectCategory>("Blur"), std::nullopt);
}

// A single processor kept by the row and handed to each effect would pass the other tests and fail
// here.
TEST(BuiltInEffects, EveryBackgroundRemovalEffectHasItsOwnProcessor) {
    const auto* row = BuiltInEffects::descriptor("builtin.removeBackground");
    const auto first = row->makeEffect();
    const auto second = row->makeEffect();
    // target() gives null unless the stored callable is exactly a RemoveBackgroundCallback, so the
    // null checks below also verify its type.
    const auto* firstCallback = first->customProcessor().target<RemoveBackgroundCallback>();
    const auto* secondCallback = second->customProcessor().target<RemoveBackgroundCallback>();
    ASSERT_NE(firstCallback, nullptr);
    ASSERT_NE(secondCallback, nullptr);
    EXPECT_NE(firstCallback->processor, nullptr);
    EXPECT_NE(firstCallback->processor, secondCallback->processor);
    EXPECT_TRUE(first->parameterMapping().empty());
}

}  // namespace
