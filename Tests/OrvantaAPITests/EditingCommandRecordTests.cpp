// JSON forms of the editing records and their entries in the command registry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "Platform/Core/Json.h"

namespace {

using namespace OrvantaAPI;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using Platform::Core::Uuid;
using Json = Platform::Core::Json::Value;

// Checks the JSON forms, registry entries, identifiers and undo texts of the editing command
// records. Most checks start from samples(), a tuple with one filled-in record per type, which
// std::apply and a comma fold feed one by one to a generic lambda, so one test body serves all the
// types. The remaining tests use hand-written JSON to pin key names, optional fields and refusals.
// No engine is started and no command is executed; records are only built, encoded, decoded and
// compared.
const Uuid idA = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid idB = *Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

/// One record of every editing type, every optional field set.
auto samples() {
    // The order of this tuple is a contract: the identifier test compares it position by position
    // with its own table, so a new record must go into the same place in both. Within a record,
    // the designated initializers have to follow the declaration order of the fields, as C++20
    // requires.
    return std::tuple{
        AddClipCommand(
            {.sourceAssetID = idA, .trackID = idB, .position = {5, 2}, .sourceIn = {1, 3}, .sourceOut = {7, 1}}),
        MoveClipCommand({.clipID = idA, .toTrackID = idB, .position = {-1, 2}}),
        TrimClipCommand({.clipID = idA, .edge = TrimEdge::leading, .toTime = {3, 1}}),
        SplitClipCommand({.clipID = idA, .atTime = {5, 2}}),
        DeleteClipCommand({.clipID = idA}),
        AddTrackCommand({.trackType = TrackType::audio, .atIndex = 3, .trackID = idB}),
        RemoveTrackCommand({.trackID = idB}),
        InsertEditCommand(
            {.sourceAssetID = idA, .trackID = idB, .atTime = {1, 1}, .sourceIn = {0, 1}, .sourceOut = {2, 1}}),
        OverwriteEditCommand(
            {.sourceAssetID = idA, .trackID = idB, .atTime = {1, 1}, .sourceIn = {0, 1}, .sourceOut = {2, 1}}),
        RippleDeleteCommand({.clipID = idA}),
        RippleTrimCommand({.clipID = idA, .edge = TrimEdge::trailing, .toTime = {9, 4}}),
        RollTrimCommand({.leftClipID = idA, .rightClipID = idB, .toTime = {9, 4}}),
        SlipCommand({.clipID = idA, .offset = {-3, 10}}),
        SlideCommand({.clipID = idA, .offset = {1, 24}, .leftNeighborID = idB, .rightNeighborID = idA}),
        BladeAllCommand({.atTime = {48, 1}}),
        SpeedChangeCommand({.clipID = idA, .newSpeed = 2.5, .sourceIn = Rational(1, 7), .sourceOut = Rational(5, 7)}),
        SetSpeedRampCommand({.clipID = idA, .curve = std::nullopt}),
        AppendAtEndCommand({.sourceAssetID = idA, .trackID = idB, .sourceIn = {0, 1}, .sourceOut = {4, 1}}),
        PlaceOnTopCommand({.sourceAssetID = idA, .position = {6, 1}, .sourceIn = {0, 1}, .sourceOut = {4, 1}}),
        RippleOverwriteCommand(
            {.sourceAssetID = idA, .trackID = idB, .atTime = {1, 1}, .sourceIn = {0, 1}, .sourceOut = {2, 1}}),
        FitToFillCommand({.sourceAssetID = idA,
                          .trackID = idB,
                          .atTime = {1, 1},
                          .sourceIn = {0, 1},
                          .sourceOut = {2, 1},
                          .fillDuration = {3, 2}}),
        ReplaceEditCommand(
            {.sourceAssetID = idA, .trackID = idB, .sourcePlayheadTime = {7, 1}, .timelinePlayheadTime = {5, 1}}),
        AddMarkerCommand({.name = "Intro \"A\"/1", .atTime = {3, 2}, .color = "green", .markerID = idB}),
        RemoveMarkerCommand({.markerID = idA}),
    };
}

// Equality is tested between JSON values, not between records, so a record type needs no
// comparison operator of its own. The key names themselves are pinned by the next test, because a
// wrong name used by both reader and writer would pass here.
TEST(EditingCommandRecordTest, EveryRecordReadsBackWhatItWrote) {
    std::apply(
        [](const auto&... record) {
            // The lambda is generic because each tuple element has a different type; Record strips
            // the const reference so that the static members can be reached. The fold below runs
            // it left to right in tuple order.
            const auto check = [](const auto& sample) {
                using Record = std::remove_cvref_t<decltype(sample)>;
                // Every type fails on the same source lines, so the trace is what tells which
                // record a failure belongs to.
                SCOPED_TRACE(std::string(Record::staticTypeIdentifier));
                const Json json = sample.toJson();
                // Going through compact text instead of handing over the JSON value also exercises
                // escaping and number output. The marker name, for instance, holds quotes and a
                // slash that must survive being written and parsed.
                const Record decoded =
                    Record::fromJson(Platform::Core::Json::parse(Platform::Core::Json::writeCompact(json)));
                EXPECT_EQ(decoded.toJson(), json);
                EXPECT_TRUE(decoded.isMutating());
                // An extra "type" key, as a script posts it, is ignored.
                Json withType = json;
                withType["type"] = std::string(Record::staticTypeIdentifier);
                EXPECT_EQ(Record::fromJson(withType).toJson(), json);
            };
            (check(record), ...);
        },
        samples());
}

TEST(EditingCommandRecordTest, FieldsAreWrittenUnderTheirNames) {
    // Times are written as a numerator and denominator pair in lowest terms: 10/4 is divided by 2
    // and comes out as [5, 2].
    EXPECT_EQ(SplitClipCommand({.clipID = idA, .atTime = {10, 4}}).toJson(),
              Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555", "atTime": [5, 2]})"));
    EXPECT_EQ(PlaceOnTopCommand({.sourceAssetID = idA, .position = {6, 1}, .sourceIn = {0, 1}, .sourceOut = {4, 1}})
                  .toJson()
                  .count("position"),
              1u);
    // Only the required fields are set here, so the unset source range must leave no key behind,
    // not even one holding null.
    const Json speed = SpeedChangeCommand({.clipID = idA, .newSpeed = 0.5}).toJson();
    EXPECT_EQ(speed["newSpeed"], 0.5);
    EXPECT_FALSE(speed.contains("sourceIn"));
    // Comparing the whole object also proves that the unset trackID is left out, since an
    // additional key would make the two unequal.
    EXPECT_EQ(AddTrackCommand({.trackType = TrackType::video, .atIndex = 0}).toJson(),
              Json::parse(R"({"trackType": "video", "atIndex": 0})"));
    // A rational read from [10, 4] holds 5/2.
    EXPECT_EQ(SplitClipCommand::fromJson(Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555",
                                                          "atTime": [10, 4]})"))
                  ->atTime,
              Rational(5, 2));
}

TEST(EditingCommandRecordTest, OptionalFieldsMayBeMissingOrNull) {
    // This object holds just the required fields of a slide, so decoding it shows that both
    // neighbours may be absent. Writing the result must give the same object again.
    const Json alone = Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555", "offset": [1, 2]})");
    const auto slide = SlideCommand::fromJson(alone);
    EXPECT_FALSE(slide->leftNeighborID);
    EXPECT_FALSE(slide->rightNeighborID);
    EXPECT_EQ(slide.toJson(), alone);

    // An explicit null reads the same as a missing key. The written form is then the short one, so
    // nulls in the input do not come back in the output.
    Json nulls = alone;
    nulls["leftNeighborID"] = nullptr;
    nulls["rightNeighborID"] = nullptr;
    EXPECT_EQ(SlideCommand::fromJson(nulls).toJson(), alone);

    const auto marker = AddMarkerCommand::fromJson(Json::parse(R"({"name": "M", "atTime": [1, 1], "color": "red",
                                                                    "markerID": null})"));
    EXPECT_FALSE(marker->markerID);
    EXPECT_FALSE(AddTrackCommand::fromJson(Json::parse(R"({"trackType": "audio", "atIndex": 2})"))->trackID);
}

TEST(EditingCommandRecordTest, MalformedObjectsAreRefused) {
    using Platform::Core::Json::DecodeError;
    // Each text must itself be well-formed JSON, because the parse happens inside the expectation
    // and the refusal under test is the decoder's DecodeError. The decoder is passed as a
    // callable, so one helper serves several record types.
    const auto fails = [](auto decode, const char* text) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decode(Json::parse(text)), DecodeError);
    };
    const auto split = [](const Json& j) { return SplitClipCommand::fromJson(j); };
    // The four split cases cover a required time that is missing, is a plain number, or is null,
    // and then an identifier that does not parse. Null stands for "not set" only in optional
    // fields; here it is refused.
    fails(split, R"({"clipID": "11111111-2222-4333-8444-555555555555"})");
    fails(split, R"({"clipID": "11111111-2222-4333-8444-555555555555", "atTime": 2.5})");
    fails(split, R"({"clipID": "11111111-2222-4333-8444-555555555555", "atTime": null})");
    fails(split, R"({"clipID": "not-a-uuid", "atTime": [1, 1]})");
    const auto trim = [](const Json& j) { return TrimClipCommand::fromJson(j); };
    fails(trim, R"({"clipID": "11111111-2222-4333-8444-555555555555", "edge": "middle", "toTime": [1, 1]})");
    const auto track = [](const Json& j) { return AddTrackCommand::fromJson(j); };
    fails(track, R"({"trackType": "titles", "atIndex": 0})");
    // A fractional index is refused rather than cut down to 1.
    fails(track, R"({"trackType": "video", "atIndex": 1.5})");
    const auto speed = [](const Json& j) { return SpeedChangeCommand::fromJson(j); };
    fails(speed, R"({"clipID": "11111111-2222-4333-8444-555555555555", "newSpeed": "fast"})");
    const auto marker = [](const Json& j) { return AddMarkerCommand::fromJson(j); };
    fails(marker, R"({"name": "M", "atTime": [1, 1]})");
    // Being optional does not loosen the type: markerID may be missing or null, but the number 7
    // is an error. The line before it fails for another reason, the missing color.
    fails(marker, R"({"name": "M", "atTime": [1, 1], "color": "red", "markerID": 7})");

    // The counterpart of the refused trim above: only the edge differs, "leading" instead of
    // "middle", which shows that the edge caused that refusal and not the rest of the object.
    EXPECT_NO_THROW(trim(Json::parse(R"({"clipID": "11111111-2222-4333-8444-555555555555", "edge": "leading",
                                         "toTime": [1, 1]})")));
}

TEST(EditingCommandRecordTest, TheRegistryHoldsEveryEditingType) {
    // A local registry keeps the test independent of what other code has put into the shared one;
    // it holds just what registerCommandTypes adds.
    CommandBus::CommandRegistry registry;
    registerCommandTypes(registry);
    std::apply(
        [&](const auto&... record) {
            const auto check = [&](const auto& sample) {
                using Record = std::remove_cvref_t<decltype(sample)>;
                const std::string id(Record::staticTypeIdentifier);
                SCOPED_TRACE(id);
                // The encoded form has to carry enough for the registry to choose the type, since
                // the decode call is not told which record to expect.
                const auto decoded =
                    CommandBus::CommandSerializer::decode(CommandBus::CommandSerializer::encode(sample), registry);
                // The cast proves that the concrete type came back. A failed ASSERT returns from
                // the lambda alone, so the pointer is not used on the next line, while the fold
                // still goes on to the remaining records.
                ASSERT_TRUE(dynamic_cast<const Record*>(decoded.get()));
                EXPECT_EQ(decoded->toJson(), sample.toJson());
            };
            (check(record), ...);
        },
        samples());
}

TEST(EditingCommandRecordTest, IdentifiersAndUndoDescriptions) {
    std::vector<std::pair<std::string, std::string>> seen;
    std::apply(
        [&](const auto&... record) { (seen.emplace_back(record.typeIdentifier(), record.undoDescription()), ...); },
        samples());
    // Same order as samples(). Vector equality compares the lengths too, so a record added there
    // without a row here fails the test. The undo text cannot be derived from the identifier in
    // each case: setSpeedRamp reads "Speed Ramp".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"editing.addClip", "Add Clip"},
        {"editing.moveClip", "Move Clip"},
        {"editing.trimClip", "Trim Clip"},
        {"editing.splitClip", "Split Clip"},
        {"editing.deleteClip", "Delete Clip"},
        {"editing.addTrack", "Add Track"},
        {"editing.removeTrack", "Remove Track"},
        {"editing.insertEdit", "Insert Edit"},
        {"editing.overwriteEdit", "Overwrite Edit"},
        {"editing.rippleDelete", "Ripple Delete"},
        {"editing.rippleTrim", "Ripple Trim"},
        {"editing.rollTrim", "Roll Trim"},
        {"editing.slip", "Slip"},
        {"editing.slide", "Slide"},
        {"editing.bladeAll", "Blade All"},
        {"editing.speedChange", "Speed Change"},
        {"editing.setSpeedRamp", "Speed Ramp"},
        {"editing.appendAtEnd", "Append at End"},
        {"editing.placeOnTop", "Place on Top"},
        {"editing.rippleOverwrite", "Ripple Overwrite"},
        {"editing.fitToFill", "Fit to Fill"},
        {"editing.replaceEdit", "Replace Edit"},
        {"editing.addMarker", "Add Marker"},
        {"editing.removeMarker", "Remove Marker"},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
