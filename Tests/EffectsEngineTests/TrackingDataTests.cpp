// Tracking data: interpolation before, between and after the samples, ties, JSON; linked effects.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EffectsEngine/LinkedEffect.h"
#include "EffectsEngine/TrackingData.h"

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
namespace Json = Platform::Core::Json;

namespace {

// The arguments come in the order time, box, confidence, while the struct is filled as box,
// confidence, time; swapping them in the braces would break every table below.
TrackingResult sample(Rational time, TrackingRect box, float confidence = 1) { return {box, confidence, time}; }

// The fields are compared one by one so that a failure names the coordinate that is off, with room
// for the rounding of interpolated doubles.
void expectBox(const TrackingRect& actual, const TrackingRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.width, expected.width, 1e-12);
    EXPECT_NEAR(actual.height, expected.height, 1e-12);
}

}  // namespace

TEST(TrackingData, InterpolationTable) {
    // Position, size and confidence change by different amounts, and confidence falls while the
    // others rise. A quarter of the way along, x is 0.5 × 0.25 = 0.125, width is 0.2 + 0.2 × 0.25
    // = 0.25 and confidence is 0.9 − 0.4 × 0.25 = 0.8.
    const TrackingData data{
        {sample(Rational(0, 1), {0, 0, 0.2, 0.2}, 0.9f), sample(Rational(1, 1), {0.5, 0.5, 0.4, 0.4}, 0.5f)}};
    struct Row {
        Rational time;
        TrackingRect box;
        float confidence;
    };
    const Row rows[] = {
        {Rational(-1, 1), {0, 0, 0.2, 0.2}, 0.9f},           // before the first sample
        {Rational(0, 1), {0, 0, 0.2, 0.2}, 0.9f},            // on it
        {Rational(1, 4), {0.125, 0.125, 0.25, 0.25}, 0.8f},  // between
        {Rational(1, 2), {0.25, 0.25, 0.3, 0.3}, 0.7f},
        {Rational(1, 1), {0.5, 0.5, 0.4, 0.4}, 0.5f},  // on the last
        {Rational(2, 1), {0.5, 0.5, 0.4, 0.4}, 0.5f},  // after it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time.description());
        expectBox(data.boundingBoxAt(row.time), row.box);
        // Confidence is a float, so its tolerance is far wider than the one for the box.
        EXPECT_NEAR(data.confidenceAt(row.time), row.confidence, 1e-6);
    }
    // The position is the centre of the box, not its corner: 0.25 + 0.3 / 2 = 0.4.
    EXPECT_NEAR(data.positionAt(Rational(1, 2)).x, 0.4, 1e-12);
    EXPECT_NEAR(data.positionAt(Rational(1, 2)).y, 0.4, 1e-12);
    EXPECT_NEAR(data.scaleAt(Rational(1, 2)).width, 0.3, 1e-12);
    EXPECT_EQ(data.timeRange(), (std::pair{Rational(0, 1), Rational(1, 1)}));
}

TEST(TrackingData, EmptySingleAndTiedSamples) {
    // Without samples the getters return zero values instead of throwing; the time range is the
    // one that answers with no value.
    const TrackingData empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.boundingBoxAt(Rational(1, 1)), TrackingRect{});
    EXPECT_EQ(empty.positionAt(Rational(1, 1)), TrackingPoint{});
    EXPECT_EQ(empty.confidenceAt(Rational(1, 1)), 0.0f);
    EXPECT_EQ(empty.timeRange(), std::nullopt);

    const TrackingData single{{sample(Rational(5, 1), {0.1, 0.2, 0.3, 0.4}, 0.6f)}};
    // One sample holds for times far before and after it. Nothing is interpolated, so the values
    // can be compared exactly.
    EXPECT_EQ(single.boundingBoxAt(Rational(-100, 1)), (TrackingRect{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(single.confidenceAt(Rational(100, 1)), 0.6f);

    // Two samples at 1 s: from 1 s on, interpolation starts from the later of the two.
    const TrackingData tied{{sample(Rational(0, 1), {0, 0, 0, 0}), sample(Rational(1, 1), {0.2, 0, 0, 0}),
                             sample(Rational(1, 1), {0.4, 0, 0, 0}), sample(Rational(2, 1), {0.8, 0, 0, 0})}};
    // The value jumps at the tie. Up to 1 s it heads for the earlier sample, so 1/2 s gives 0.2 ×
    // 0.5 = 0.1; at 1 s it is 0.4, and at 3/2 s it is 0.4 + 0.4 × 0.5 = 0.6.
    EXPECT_NEAR(tied.boundingBoxAt(Rational(1, 1)).x, 0.4, 1e-12);
    EXPECT_NEAR(tied.boundingBoxAt(Rational(3, 2)).x, 0.6, 1e-12);
    EXPECT_NEAR(tied.boundingBoxAt(Rational(1, 2)).x, 0.1, 1e-12);

    // A tie at the first time: the first sample's box there.
    const TrackingData tiedFirst{{sample(Rational(0, 1), {0.1, 0, 0, 0}), sample(Rational(0, 1), {0.3, 0, 0, 0}),
                                  sample(Rational(1, 1), {0.5, 0, 0, 0})}};
    EXPECT_NEAR(tiedFirst.boundingBoxAt(Rational(0, 1)).x, 0.1, 1e-12);

    // Exact times: 1001/30000 steps stay exact where doubles would not.
    const TrackingData ntsc{{sample(Rational(1001, 30000), {0, 0, 0, 0}), sample(Rational(2002, 30000), {1, 0, 0, 0})}};
    // 3003/60000 is the exact midpoint of 1001/30000 and 2002/30000, so x must be one half.
    EXPECT_NEAR(ntsc.boundingBoxAt(Rational(3003, 60000)).x, 0.5, 1e-9);
}

TEST(TrackingData, JsonRoundTripAndRefusals) {
    const TrackingData data{{sample(Rational(1001, 30000), {0.1, 0.2, 0.3, 0.4}, 0.75f),
                             sample(Rational(7, 3), {0.5, 0.5, 0.1, 0.1}, 0.5f)}};
    const Json::Value json = data.toJson();
    EXPECT_EQ(json.at("samples").at(0).at("boundingBox"), Json::parse("[[0.1,0.2],[0.3,0.4]]"));
    EXPECT_EQ(json.at("samples").at(0).at("time"), Json::parse("[1001,30000]"));
    // The value goes through text, so the doubles, the float confidence and the fractions must all
    // survive printing and parsing to compare equal.
    EXPECT_EQ(TrackingData::fromJson(Json::parse(Json::writeCompact(json))), data);

    // In order: no sample list, no time, a box with one pair instead of two, a string among the
    // coordinates, and a fractional numerator.
    for (const char* bad : {R"({})", R"({"samples":[{"boundingBox":[[0,0],[1,1]],"confidence":1}]})",
                            R"({"samples":[{"boundingBox":[[0,0]],"confidence":1,"time":[0,1]}]})",
                            R"({"samples":[{"boundingBox":[[0,"0"],[1,1]],"confidence":1,"time":[0,1]}]})",
                            R"({"samples":[{"boundingBox":[[0,0],[1,1]],"confidence":1,"time":[0.5,1]}]})"}) {
        EXPECT_THROW(TrackingData::fromJson(Json::parse(bad)), Json::DecodeError) << bad;
    }
}

TEST(LinkedEffect, LinksReplaceBaseParametersInOrder) {
    LinkedEffect effect;
    effect.effectPluginID = "builtin.transform";
    // "x" starts as text so that a linked number has to replace the type as well as the value;
    // "keep" has no link and must come through untouched.
    effect.baseParameters = {{"x", ParameterValue::ofString("was text")}, {"keep", ParameterValue::ofInt(3)}};
    // The centre of this box is (0.2 + 0.1 / 2, 0.3 + 0.2 / 2) = (0.25, 0.4), which the expected
    // values below build on.
    effect.trackingData = {{sample(Rational(0, 1), {0.2, 0.3, 0.1, 0.2}, 0.8f)}};
    EXPECT_EQ(effect.evaluateAt(Rational(0, 1)), effect.baseParameters);  // no links: unchanged

    struct Row {
        TrackingOutput source;
        double scale, offset, expected;
    };
    // A linked value is source × scale + offset: 0.25 × 1920 = 480 for positionX, and 0.2 × −1 + 1
    // = 0.8 for scaleY. The confidence row widens 0.8f because it differs from 0.8 by more than
    // the tolerance once multiplied by 100.
    const Row rows[] = {{TrackingOutput::positionX, 1920, 0, 480},
                        {TrackingOutput::positionY, 1080, 10, 10 + 0.4 * 1080},
                        {TrackingOutput::scaleX, 2, 0, 0.2},
                        {TrackingOutput::scaleY, -1, 1, 0.8},
                        {TrackingOutput::confidence, 100, 0, 100 * double(0.8f)}};
    for (const auto& row : rows) {
        effect.links = {{row.source, "x", row.scale, row.offset}};
        const auto values = effect.evaluateAt(Rational(0, 1));
        const auto* value = values.at("x").getIf<ParameterValue::Float>();
        // This must be an assertion that stops the test, since the next line dereferences the
        // pointer.
        ASSERT_NE(value, nullptr) << CoreMediaPlus::rawValue(row.source);
        EXPECT_NEAR(value->value, row.expected, 1e-9) << CoreMediaPlus::rawValue(row.source);
        EXPECT_EQ(values.at("keep"), ParameterValue::ofInt(3));
    }
    // Both links write "x". The later one wins with the width 0.1; the results are not added,
    // which would give 0.35.
    effect.links = {{TrackingOutput::positionX, "x", 1, 0}, {TrackingOutput::scaleX, "x", 1, 0}};
    EXPECT_NEAR(effect.evaluateAt(Rational(0, 1)).at("x").getIf<ParameterValue::Float>()->value, 0.1, 1e-12);

    const TrackingLink link{TrackingOutput::scaleY, "radius", 2.5, -1};
    EXPECT_EQ(link.toJson(), Json::parse(R"({"source":"scaleY","targetParameter":"radius","scale":2.5,"offset":-1})"));
    EXPECT_EQ(TrackingLink::fromJson(link.toJson()), link);
    EXPECT_THROW(
        TrackingLink::fromJson(Json::parse(R"({"source":"rotation","targetParameter":"r","scale":1,"offset":0})")),
        Json::DecodeError);
}
