// JSON forms of the compound-clip, multicam and subtitle command records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CommandBus/CommandRegistry.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"

namespace {

using CoreMediaPlus::Rational;
using nlohmann::json;
using namespace OrvantaAPI;
using Platform::Core::Uuid;
using Platform::Core::Json::DecodeError;

// Both ids are parsed once during static initialisation, before a test body runs. They are spelt
// in upper case because that is the form `toJson` writes, so expected JSON can repeat the same
// text.
const Uuid idA = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
const Uuid idB = *Uuid::parse("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

/// A registry holding the record types of every command group.
const CommandBus::CommandRegistry& registry() {
    // Built on the first call and then shared by the tests. The registry is held by pointer and
    // not deleted, so it stays usable until the process ends, whatever the order of static
    // destruction.
    static const auto* filled = [] {
        auto* r = new CommandBus::CommandRegistry;
        registerCommandTypes(*r);
        return r;
    }();
    return *filled;
}

// Goes through the registry entry for the type name, so a test covers the registration as well as
// the decoder behind it.
CommandBus::AnyCommand decode(std::string_view type, const json& object) {
    const auto entry = registry().commandType(type);
    // This is a plain runtime_error, not a DecodeError, so a mistyped type name fails the
    // rejection test instead of passing as a malformed record.
    if (!entry) throw std::runtime_error("not registered: " + std::string(type));
    return entry->decode(object);
}

// The cast is to a reference, so a command of another type throws std::bad_cast and fails the
// test. The result refers into the command, which must therefore outlive it.
template <class C>
const C& as(const CommandBus::AnyCommand& command) {
    return dynamic_cast<const C&>(*command);
}

// Sets every field except `bgColorB`, so one sample shows both written and absent optionals. Zero
// colours sit beside the absent one to keep 0 distinct from no value, and 1/3 has no exact
// floating-point form, so a time passed through a double would show.
AddSubtitleCueFields sampleCue() {
    return {.trackID = idA,
            .text = "Line one\nLine two",
            .startTime = Rational(1, 3),
            .endTime = Rational(5, 2),
            .fontName = "DejaVu Sans",
            .fontSize = 28.5,
            .textColorR = 1,
            .textColorG = 0.25,
            .textColorB = 0,
            .textColorA = 1,
            .bgColorR = 0,
            .bgColorG = 0.5,
            .bgColorB = std::nullopt,
            .bgColorA = 0.75,
            .position = "somewhere",
            .alignment = "right",
            .isBold = false,
            .isItalic = true,
            .cueID = idB};
}

TEST(TimelineExtendedRecords, EveryRecordReadsBackWhatItWrote) {
    // Records with optional fields appear both with and without them where that changes the JSON.
    // The samples also hold an empty name, non-ASCII text, a negative source in and angle index
    // -3, all of which must survive unchanged: reading a record does not judge whether an index is
    // in range.
    const std::vector<CommandBus::AnyCommand> samples = {
        CommandBus::makeCommand(CreateCompoundClipCommand({.clipIDs = {idA, idB}})),
        CommandBus::makeCommand(FlattenCompoundClipCommand({.compoundClipID = idB})),
        CommandBus::makeCommand(CreateMulticamClipCommand({.angleIDs = {idA, idB},
                                                           .angleNames = {"Wide", "Ünïcode"},
                                                           .angleSourceAssetIDs = {idB, idA},
                                                           .angleSourceIns = {Rational(0, 1), Rational(-1, 3)},
                                                           .angleSourceOuts = {Rational(10, 1), Rational(7, 2)},
                                                           .trackID = idA,
                                                           .position = Rational(5, 4),
                                                           .duration = Rational(9, 1)})),
        CommandBus::makeCommand(SwitchAngleCommand({.clipID = idA, .angleIndex = -3, .atTime = Rational(3, 2)})),
        CommandBus::makeCommand(SwitchAngleCommand({.clipID = idA, .angleIndex = 1, .atTime = std::nullopt})),
        CommandBus::makeCommand(AddSubtitleTrackCommand({.name = "", .trackID = std::nullopt})),
        CommandBus::makeCommand(AddSubtitleTrackCommand({.name = "English", .trackID = idB})),
        CommandBus::makeCommand(RemoveSubtitleTrackCommand({.trackID = idA})),
        CommandBus::makeCommand(AddSubtitleCueCommand(sampleCue())),
        CommandBus::makeCommand(RemoveSubtitleCueCommand({.trackID = idA, .cueID = idB})),
        CommandBus::makeCommand(UpdateSubtitleCueCommand(
            {.trackID = idA, .cueID = idB, .textColorG = 0.5, .positionValue = "top", .isBold = false})),
    };
    for (const auto& sample : samples) {
        // Names the record type in a failure message, since all samples share the same checks.
        SCOPED_TRACE(std::string(sample->typeIdentifier()));
        const json written = sample->toJson();
        const auto read = decode(sample->typeIdentifier(), written);
        // Compares JSON because the samples are only known through their common base here. The key
        // names themselves are pinned by the next test.
        EXPECT_EQ(read->toJson(), written);
        // Dereferencing gives the dynamic type, so this catches a type name registered to a
        // different command whose JSON happens to look the same.
        EXPECT_EQ(typeid(*read), typeid(*sample));
    }
}

// Compares with literal JSON, so renaming a key or changing its form fails here even if reader and
// writer change together.
TEST(TimelineExtendedRecords, FieldsAreWrittenUnderTheirNamesAndAbsentOptionalsAreLeftOut) {
    const json cue = AddSubtitleCueCommand(sampleCue()).toJson();
    EXPECT_EQ(cue["trackID"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // A time is written as a numerator and denominator pair, which keeps 1/3 exact.
    EXPECT_EQ(cue["startTime"], json::parse("[1, 3]"));
    EXPECT_EQ(cue["position"], "somewhere");
    EXPECT_FALSE(cue.contains("bgColorB"));
    EXPECT_EQ(cue["bgColorA"], 0.75);
    // The sample names 19 fields and `bgColorB` is empty, which leaves 18 keys. An added key, such
    // as a type tag, would break the count.
    EXPECT_EQ(cue.size(), 18u);

    // Whole-object equality proves that the update fields left unset add no keys, not even null
    // ones.
    const json update = UpdateSubtitleCueCommand({.trackID = idA, .cueID = idB, .alignmentValue = "left"}).toJson();
    EXPECT_EQ(update, json::parse(R"({"trackID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "cueID": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "alignmentValue": "left"})"));
    // Index 0 is still written; only the empty `atTime` is dropped.
    EXPECT_EQ(SwitchAngleCommand({.clipID = idA, .angleIndex = 0, .atTime = std::nullopt}).toJson(),
              json::parse(R"({"clipID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "angleIndex": 0})"));
    EXPECT_EQ(AddSubtitleTrackCommand({.name = "S"}).toJson(), json::parse(R"({"name": "S"})"));
}

TEST(TimelineExtendedRecords, ReadingNormalisesTimesCountsRepeatedClipsOnceAndIgnoresExtraKeys) {
    // One angle id comes with two names, and both names are kept: decoding does not compare list
    // lengths. The lower-case id and the extra "type" key are accepted too.
    const auto multicam = decode("timeline.createMulticamClip", json::parse(R"({
        "angleIDs": ["0f8fad5b-d9cb-469f-a165-70867728950e"], "angleNames": ["A", "B"],
        "angleSourceAssetIDs": ["7C9E6679-7425-40DE-944B-E07FC1F90AE7"], "angleSourceIns": [[10, 4]],
        "angleSourceOuts": [[20, 4]], "trackID": "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
        "position": [10, 4], "duration": [3, 1], "type": "timeline.createMulticamClip"})"));
    const auto& m = as<CreateMulticamClipCommand>(multicam);
    // 10/4 is reduced by their common factor 2 to 5/2.
    EXPECT_EQ(m->position, Rational(5, 2));
    EXPECT_EQ(m->angleSourceIns.at(0), Rational(5, 2));
    EXPECT_EQ(m->angleIDs.at(0), idA);
    EXPECT_EQ(m->angleNames.size(), 2u);
    // Writing gives the reduced pair, so a record read with [10, 4] does not come back with the
    // same text.
    EXPECT_EQ(multicam->toJson()["position"], json::parse("[5, 2]"));

    // The first and third ids differ only in letter case. They parse to the same Uuid, so three
    // entries become a set of two.
    const auto compound = decode("timeline.createCompoundClip", json::parse(R"({"clipIDs": [
        "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "7c9e6679-7425-40de-944b-e07fc1f90ae7"]})"));
    EXPECT_EQ(as<CreateCompoundClipCommand>(compound)->clipIDs, (std::set<Uuid>{idA, idB}));

    // For the optional fields of an update, null reads the same as a missing key.
    const auto update = decode("subtitle.updateCue", json::parse(R"({"trackID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "cueID": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "text": null, "startTime": null, "isBold": true})"));
    const auto& u = as<UpdateSubtitleCueCommand>(update);
    EXPECT_FALSE(u->text);
    EXPECT_FALSE(u->startTime);
    // Comparing the optional itself with true also fails when it is empty.
    EXPECT_EQ(u->isBold, true);
}

// Each case starts from a valid record or a minimal object and must make decoding throw, rather
// than yield a command with the bad field skipped or defaulted.
TEST(TimelineExtendedRecords, MalformedRecordsAreRejectedWhole) {
    const json cue = AddSubtitleCueCommand(sampleCue()).toJson();
    const json multicam = CreateMulticamClipCommand({.angleIDs = {idA},
                                                     .angleNames = {"A"},
                                                     .angleSourceAssetIDs = {idB},
                                                     .angleSourceIns = {Rational(0, 1)},
                                                     .angleSourceOuts = {Rational(1, 1)},
                                                     .trackID = idA,
                                                     .position = Rational(0, 1),
                                                     .duration = Rational(1, 1)})
                              .toJson();
    const json switchAngle = SwitchAngleCommand({.clipID = idA, .angleIndex = 1, .atTime = Rational(1, 1)}).toJson();
    struct Case {
        const char* what;
        std::string type;
        json object;
    };
    // Takes the object by value, so the shared base record stays intact for the other cases.
    auto without = [](json object, const char* key) {
        object.erase(key);
        return object;
    };
    // Replaces the key's value, or adds the key if the base lacks it.
    auto with = [](json object, const char* key, json value) {
        object[key] = std::move(value);
        return object;
    };
    // Optional does not mean lenient: `atTime` may be absent, yet a number in its place is
    // refused. Likewise null is refused for the required `fontName` and `duration`, and 1.5 is
    // refused as an index rather than rounded.
    const std::vector<Case> cases = {
        {"missing endTime", "subtitle.addCue", without(cue, "endTime")},
        {"missing isItalic", "subtitle.addCue", without(cue, "isItalic")},
        {"startTime as a number", "subtitle.addCue", with(cue, "startTime", 2.5)},
        {"null fontName", "subtitle.addCue", with(cue, "fontName", nullptr)},
        {"bgColorR as text", "subtitle.addCue", with(cue, "bgColorR", "0")},
        {"isBold as a number", "subtitle.addCue", with(cue, "isBold", 1)},
        {"malformed trackID", "subtitle.addCue", with(cue, "trackID", "not-a-uuid")},
        {"atTime as a number", "timeline.switchAngle", with(switchAngle, "atTime", 2.5)},
        {"fractional angleIndex", "timeline.switchAngle", with(switchAngle, "angleIndex", 1.5)},
        {"missing angleIndex", "timeline.switchAngle", without(switchAngle, "angleIndex")},
        {"null duration", "timeline.createMulticamClip", with(multicam, "duration", nullptr)},
        {"a name that is no text", "timeline.createMulticamClip", with(multicam, "angleNames", json::parse("[1]"))},
        {"a source in as a number", "timeline.createMulticamClip",
         with(multicam, "angleSourceIns", json::parse("[2.5]"))},
        {"clipIDs as a string", "timeline.createCompoundClip",
         json::parse(R"({"clipIDs": "0F8FAD5B-D9CB-469F-A165-70867728950E"})")},
        {"missing compoundClipID", "timeline.flattenCompoundClip", json::object()},
        {"missing name", "subtitle.addTrack", json::object()},
        {"missing cueID", "subtitle.removeCue", json::parse(R"({"trackID": "0F8FAD5B-D9CB-469F-A165-70867728950E"})")},
        {"text as a number", "subtitle.updateCue", json::parse(R"({"trackID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                         "cueID": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "text": 5})")},
        {"not an object", "subtitle.removeTrack", json::parse("[1]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only DecodeError counts as a rejection; another exception type fails the case.
        EXPECT_THROW(decode(c.type, c.object), DecodeError);
    }
}

}  // namespace
