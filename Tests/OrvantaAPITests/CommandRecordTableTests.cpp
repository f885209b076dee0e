// One table over every record of the command set: identifier, undo description, mutating flag, which
// record types the engine enters into the shared registry, and the JSON form (a sample that reads back
// to itself, required and optional keys, values that must be refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Commands/ReadableCommands.h"
#include "OrvantaAPI/Commands/TransitionCommands.h"

namespace {

using namespace OrvantaAPI;
using nlohmann::json;
using Platform::Core::Json::DecodeError;

/// Where the engine registers a type: a handler and a registry entry, a handler only, or neither.
enum class Registration { handlerAndType, handlerOnly, neither };

/// A key and a value that the record must refuse under that key.
struct BadValue {
    // Has to be a key of the row's sample. An unknown key would simply be ignored by the reader,
    // so the refusal test checks for it first.
    std::string key;
    json value;
};

// One command as the table expects it, next to what the command's own type declares. The first
// fields are typed out by hand in the table, and the last ones are taken from the class by row(),
// so a changed identifier, description or flag shows up as a difference between the two halves.
// The aggregate is filled by position, so the field order here must match the one in row().
struct RecordRow {
    std::string_view type;
    std::string_view description;
    bool mutating;
    Registration registration;
    /// The record's JSON, every field present, in the form the record writes it.
    json sample;
    // Keys that may be absent or null. Each must still appear in the sample, since the tests find
    // the keys to drop by walking the sample.
    std::vector<std::string> optionalKeys;
    // Each entry is tried on its own in an otherwise valid sample, so one bad value cannot hide
    // behind another.
    std::vector<BadValue> refused;

    // What the record type itself says.
    std::string_view recordType;
    // Copied from the class's static members, to be compared with the hand-written description
    // above.
    std::string_view recordDescription;
    bool recordMutating;
    // Hides the concrete record type, so that one loop can read every row. It is a plain function
    // pointer, which the captureless lambda in row() converts to.
    CommandBus::AnyCommand (*decode)(const json&);
};

// Upper case, because that is how the records write UUIDs and samples are compared with the
// written JSON exactly. This id also sorts before idB, which the test of the compound clip's set
// of ids relies on.
constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* idB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

/// The sample text with $A and $B standing for two UUID texts.
json sample(std::string text) {
    // Each search may start again from the beginning because the inserted id contains no dollar
    // sign, so every replacement leaves one mark fewer. The length 2 is that of the mark itself.
    for (auto [mark, id] : {std::pair{"$A", idA}, std::pair{"$B", idB}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, 2, id);
    // Malformed sample text throws here, which for the rows means while the table is being built,
    // at its first use.
    return json::parse(text);
}

// Builds a row for the record type C. The arguments are the expectations, and the static members
// of C supply the values they are checked against. Leaving out the last two arguments declares
// that the record has no optional keys and lists no bad values.
template <class C>
RecordRow row(std::string_view type, std::string_view description, bool mutating, Registration registration,
              const std::string& sampleText, std::vector<std::string> optionalKeys = {},
              std::vector<BadValue> refused = {}) {
    // The values follow the declaration order of RecordRow. Several neighbours have the same type,
    // so swapping two of them would still compile and only show up as failing comparisons.
    return {type,
            description,
            mutating,
            registration,
            sample(sampleText),
            std::move(optionalKeys),
            std::move(refused),
            C::staticTypeIdentifier,
            C::staticUndoDescription,
            C::staticIsMutating,
            [](const json& object) { return CommandBus::makeCommand(C::fromJson(object)); }};
}

// Values every record of a kind refuses.
BadValue notATime(std::string key) { return {std::move(key), 2.5}; }
// Only the first group of a UUID: the right JSON type and valid hex digits, but too short, so the
// reader has to check the form of the text and not just that it is a string.
BadValue notAUuid(std::string key) { return {std::move(key), "0F8FAD5B"}; }

/// What `row`'s record writes after reading `object`, or the reader's refusal as text.
json rewritten(const RecordRow& row, const json& object) {
    // Only DecodeError is turned into text, and any other exception goes on to fail the test. The
    // samples are JSON objects, so a refusal string never equals one, and a failed comparison
    // prints the reader's reason instead of a bare exception.
    try {
        return row.decode(object)->toJson();
    } catch (const DecodeError& error) {
        return std::string("refused: ") + error.what();
    }
}

// The rows are built on the first call and kept for the rest of the run, so references into the
// table, such as those rowOf returns, stay valid. A new command needs a row here as well as an
// entry in the readable list, or the tests that compare the two fail.
const std::vector<RecordRow>& table() {
    using R = Registration;
    // Used by every row except media.import, which has a handler but no entry in the registry.
    constexpr auto both = R::handlerAndType;
    // A sample must be exactly what the record writes back: UUIDs in upper case and times in
    // lowest terms, so [5, 2] and never [10, 4]. All optional keys are filled in. The refused
    // values cover wrong JSON types (0 for a flag, 1.5 for an index, "[5, 2]" as text for a time),
    // words outside a fixed set such as the edge "middle", and broken structure such as a keyframe
    // at [0, 0], whose denominator is zero.
    static const std::vector<RecordRow> rows = {
        // Editing
        row<AddClipCommand>("editing.addClip", "Add Clip", true, both,
                            R"({"sourceAssetID": "$A", "trackID": "$B", "position": [5, 2], "sourceIn": [0, 1],
                                "sourceOut": [10, 1]})",
                            {}, {notATime("position"), notATime("sourceOut"), notAUuid("trackID")}),
        row<MoveClipCommand>("editing.moveClip", "Move Clip", true, both,
                             R"({"clipID": "$A", "toTrackID": "$B", "position": [3, 1]})", {}, {notATime("position")}),
        row<TrimClipCommand>("editing.trimClip", "Trim Clip", true, both,
                             R"({"clipID": "$A", "edge": "leading", "toTime": [1, 2]})", {},
                             {{"edge", "middle"}, notATime("toTime")}),
        row<SplitClipCommand>("editing.splitClip", "Split Clip", true, both, R"({"clipID": "$A", "atTime": [5, 2]})",
                              {}, {notATime("atTime"), {"atTime", "[5, 2]"}, notAUuid("clipID")}),
        row<DeleteClipCommand>("editing.deleteClip", "Delete Clip", true, both, R"({"clipID": "$A"})", {},
                               {notAUuid("clipID")}),
        row<AddTrackCommand>("editing.addTrack", "Add Track", true, both,
                             R"({"trackType": "audio", "atIndex": 2, "trackID": "$B"})", {"trackID"},
                             {{"trackType", "Video"}, {"atIndex", 1.5}}),
        row<RemoveTrackCommand>("editing.removeTrack", "Remove Track", true, both, R"({"trackID": "$A"})"),
        row<InsertEditCommand>("editing.insertEdit", "Insert Edit", true, both,
                               R"({"sourceAssetID": "$A", "trackID": "$B", "atTime": [1, 1], "sourceIn": [1, 3],
                                   "sourceOut": [7, 3]})",
                               {}, {notATime("atTime")}),
        row<OverwriteEditCommand>("editing.overwriteEdit", "Overwrite Edit", true, both,
                                  R"({"sourceAssetID": "$A", "trackID": "$B", "atTime": [1, 1], "sourceIn": [0, 1],
                                      "sourceOut": [2, 1]})",
                                  {}, {notATime("sourceIn")}),
        row<RippleDeleteCommand>("editing.rippleDelete", "Ripple Delete", true, both, R"({"clipID": "$A"})"),
        row<RippleTrimCommand>("editing.rippleTrim", "Ripple Trim", true, both,
                               R"({"clipID": "$A", "edge": "trailing", "toTime": [9, 2]})", {},
                               {{"edge", "middle"}, notATime("toTime")}),
        row<RollTrimCommand>("editing.rollTrim", "Roll Trim", true, both,
                             R"({"leftClipID": "$A", "rightClipID": "$B", "toTime": [4, 1]})", {},
                             {notATime("toTime")}),
        row<SlipCommand>("editing.slip", "Slip", true, both, R"({"clipID": "$A", "offset": [-1, 4]})", {},
                         {notATime("offset")}),
        row<SlideCommand>("editing.slide", "Slide", true, both,
                          R"({"clipID": "$A", "offset": [1, 4], "leftNeighborID": "$B", "rightNeighborID": "$A"})",
                          {"leftNeighborID", "rightNeighborID"}, {notATime("offset"), notAUuid("leftNeighborID")}),
        row<BladeAllCommand>("editing.bladeAll", "Blade All", true, both, R"({"atTime": [7, 3]})", {},
                             {notATime("atTime")}),
        row<SpeedChangeCommand>("editing.speedChange", "Speed Change", true, both,
                                R"({"clipID": "$A", "newSpeed": 2.5, "sourceIn": [1, 2], "sourceOut": [11, 2]})",
                                {"sourceIn", "sourceOut"}, {{"newSpeed", "fast"}, notATime("sourceOut")}),
        row<SetSpeedRampCommand>("editing.setSpeedRamp", "Speed Ramp", true, both,
                                 R"({"clipID": "$A", "curve": {"keyframes": [{"outputTime": 0.5, "sourceTime": 1.5,
                                     "outTangent": {"x": 0.25, "y": 0.25}, "inTangent": {"x": 0.75, "y": 0.75}}]}})",
                                 {"curve"}, {{"curve", json::array()}}),
        row<AppendAtEndCommand>("editing.appendAtEnd", "Append at End", true, both,
                                R"({"sourceAssetID": "$A", "trackID": "$B", "sourceIn": [0, 1], "sourceOut": [3, 1]})",
                                {}, {notATime("sourceIn")}),
        row<PlaceOnTopCommand>(
            "editing.placeOnTop", "Place on Top", true, both,
            R"({"sourceAssetID": "$A", "position": [2, 1], "sourceIn": [0, 1], "sourceOut": [3, 1]})", {},
            {notATime("position")}),
        row<RippleOverwriteCommand>("editing.rippleOverwrite", "Ripple Overwrite", true, both,
                                    R"({"sourceAssetID": "$A", "trackID": "$B", "atTime": [2, 1], "sourceIn": [0, 1],
                                        "sourceOut": [3, 1]})",
                                    {}, {notATime("atTime")}),
        row<FitToFillCommand>("editing.fitToFill", "Fit to Fill", true, both,
                              R"({"sourceAssetID": "$A", "trackID": "$B", "atTime": [2, 1], "sourceIn": [0, 1],
                                  "sourceOut": [3, 1], "fillDuration": [6, 1]})",
                              {}, {notATime("fillDuration")}),
        row<ReplaceEditCommand>("editing.replaceEdit", "Replace Edit", true, both,
                                R"({"sourceAssetID": "$A", "trackID": "$B", "sourcePlayheadTime": [1, 1],
                                    "timelinePlayheadTime": [5, 1]})",
                                {}, {notATime("sourcePlayheadTime")}),
        row<AddMarkerCommand>("editing.addMarker", "Add Marker", true, both,
                              R"({"name": "Intro \"A\"/1", "atTime": [3, 2], "color": "green", "markerID": "$B"})",
                              {"markerID"}, {notATime("atTime"), {"name", 5}, {"markerID", 7}}),
        row<RemoveMarkerCommand>("editing.removeMarker", "Remove Marker", true, both, R"({"markerID": "$A"})"),

        // Effects, keyframes and transitions
        row<AddEffectCommand>(
            "effects.addEffect", "Add Effect", true, both,
            R"({"clipID": "$A", "pluginID": "builtin.blur", "effectName": "Blur", "effectID": "$B", "index": 1,
                "isEnabled": false, "parameters": {"radius": {"float": {"_0": 4.5}}},
                "keyframeTracks": {
                    "radius": [{"time": [1, 2], "value": {"float": {"_0": 2.5}}, "interpolation": {"linear": {}}},
                               {"time": [3, 1], "value": {"float": {"_0": 6.0}},
                                "interpolation": {"bezier": {"inTangent": [0.25, 0.5], "outTangent": [0.75, 0.5]}}}],
                    "angle": []}})",
            {"effectID", "index", "isEnabled", "parameters", "keyframeTracks"},
            {{"index", 0.5},
             {"isEnabled", "yes"},
             {"parameters", json::parse(R"({"radius": 1})")},
             {"keyframeTracks", json::parse(R"({"radius": {}})")},
             {"keyframeTracks", json::parse(R"({"radius": [{"time": [0, 0], "value": {"int": {"_0": 1}},
                                                            "interpolation": {"linear": {}}}]})")}}),
        row<RemoveEffectCommand>("effects.removeEffect", "Remove Effect", true, both,
                                 R"({"clipID": "$A", "effectID": "$B"})"),
        row<SetEffectParameterCommand>("effects.setParameter", "Set Effect Parameter", true, both,
                                       R"({"clipID": "$A", "effectID": "$B", "parameterName": "radius",
                                           "value": {"int": {"_0": 3}}})",
                                       {}, {{"value", 3}}),
        row<ToggleEffectCommand>("effects.toggleEffect", "Toggle Effect", true, both,
                                 R"({"clipID": "$A", "effectID": "$B", "isEnabled": false})", {}, {{"isEnabled", 0}}),
        row<MoveEffectCommand>("effects.moveEffect", "Reorder Effect", true, both,
                               R"({"clipID": "$A", "fromIndex": 0, "toIndex": 2})", {},
                               {{"toIndex", 2.5}, {"fromIndex", 1.5}}),
        row<AddKeyframeCommand>("effects.addKeyframe", "Add Keyframe", true, both,
                                R"({"clipID": "$A", "effectID": "$B", "parameterName": "radius", "time": [3, 2],
                                    "value": {"float": {"_0": 1.5}}, "interpolation": {"hold": {}}})",
                                {"interpolation"},
                                {notATime("time"),
                                 notAUuid("effectID"),
                                 {"parameterName", 3},
                                 {"value", json::parse(R"({"double": {"_0": 1}})")},
                                 {"interpolation", "smooth"},
                                 {"interpolation", json::parse(R"({"cubic": {}})")},
                                 {"interpolation", json::parse(R"({"bezier": {}})")}}),
        row<RemoveKeyframeCommand>("effects.removeKeyframe", "Remove Keyframe", true, both,
                                   R"({"clipID": "$A", "effectID": "$B", "parameterName": "radius", "time": [3, 2]})",
                                   {}, {notATime("time")}),
        row<AddTransitionCommand>("effects.addTransition", "Add Transition", true, both,
                                  R"({"clipAID": "$A", "clipBID": "$B", "transitionType": "crossDissolve",
                                      "duration": [1, 2], "transitionID": "$A"})",
                                  {"transitionID"}, {notATime("duration")}),
        row<RemoveTransitionCommand>("effects.removeTransition", "Remove Transition", true, both,
                                     R"({"transitionID": "$A"})"),
        row<SetTransitionDurationCommand>("effects.setTransitionDuration", "Change Transition Duration", true, both,
                                          R"({"transitionID": "$A", "duration": [3, 2]})", {}, {notATime("duration")}),

        // Playback
        row<PlayCommand>("playback.play", "Play", false, both, "{}"),
        row<PauseCommand>("playback.pause", "Pause", false, both, "{}"),
        row<StopCommand>("playback.stop", "Stop", false, both, "{}"),
        row<SeekCommand>("playback.seek", "Seek", false, both, R"({"time": [3, 4]})", {}, {notATime("time")}),
        row<StepForwardCommand>("playback.stepForward", "Step Forward", false, both, R"({"frames": 3})", {},
                                {{"frames", 1.5}}),
        row<StepBackwardCommand>("playback.stepBackward", "Step Backward", false, both, R"({"frames": 2})", {},
                                 {{"frames", "2"}}),

        // Project, media and export
        row<SaveProjectCommand>("project.save", "Save Project", false, both,
                                R"({"url": "file:///tmp/Projects/My%20Film.orvanta"})", {},
                                {{"url", "https://example.com/film"}}),
        row<LoadProjectCommand>("project.load", "Load Project", true, both, R"({"url": "file:///tmp/Projects/Film"})",
                                {}, {{"url", "/tmp/Projects/Film"}}),
        row<NewProjectCommand>("project.new", "New Project", true, both, R"({"name": "Film"})"),
        row<ImportMediaCommand>("media.import", "Import Media", true, R::handlerOnly,
                                R"({"urls": ["file:///tmp/a.mov", "file:///tmp/b.wav"]})", {},
                                {{"urls", "file:///tmp/a.mov"}}),
        row<ExportCommand>("export.start", "Export", false, both,
                           R"({"outputURL": "file:///tmp/out.mp4", "preset": "prores4444"})", {},
                           {{"preset", "h264_8k"}}),
        row<CancelExportCommand>("export.cancel", "Cancel Export", false, both, "{}"),

        // Compound, multicam and subtitles
        row<CreateCompoundClipCommand>("timeline.createCompoundClip", "Create Compound Clip", true, both,
                                       R"({"clipIDs": ["$A", "$B"]})", {}, {{"clipIDs", "$A"}}),
        row<FlattenCompoundClipCommand>("timeline.flattenCompoundClip", "Flatten Compound Clip", true, both,
                                        R"({"compoundClipID": "$B"})"),
        row<CreateMulticamClipCommand>("timeline.createMulticamClip", "Create Multicam Clip", true, both,
                                       R"({"angleIDs": ["$A", "$B"], "angleNames": ["Wide", "Plan serré"],
                                           "angleSourceAssetIDs": ["$B", "$A"], "angleSourceIns": [[0, 1], [1, 2]],
                                           "angleSourceOuts": [[10, 1], [21, 2]], "trackID": "$A",
                                           "position": [5, 4], "duration": [8, 1]})",
                                       {},
                                       {notATime("duration"),
                                        {"angleSourceIns", json::parse("[2.5]")},
                                        {"angleNames", json::parse("[1]")}}),
        row<SwitchAngleCommand>("timeline.switchAngle", "Switch Angle", true, both,
                                R"({"clipID": "$A", "angleIndex": 1, "atTime": [3, 2]})", {"atTime"},
                                {notATime("atTime"), {"angleIndex", 1.5}}),
        row<AddSubtitleTrackCommand>("subtitle.addTrack", "Add Subtitle Track", true, both,
                                     R"({"name": "English", "trackID": "$B"})", {"trackID"}, {{"name", nullptr}}),
        row<RemoveSubtitleTrackCommand>("subtitle.removeTrack", "Remove Subtitle Track", true, both,
                                        R"({"trackID": "$A"})"),
        row<AddSubtitleCueCommand>("subtitle.addCue", "Add Subtitle", true, both,
                                   R"({"trackID": "$A", "text": "One\nTwo", "startTime": [1, 3], "endTime": [5, 2],
                                       "fontName": "DejaVu Sans", "fontSize": 28.5, "textColorR": 1.0,
                                       "textColorG": 0.25, "textColorB": 0.0, "textColorA": 1.0, "bgColorR": 0.0,
                                       "bgColorG": 0.5, "bgColorB": 0.0, "bgColorA": 0.75, "position": "top",
                                       "alignment": "left", "isBold": true, "isItalic": false, "cueID": "$B"})",
                                   {"bgColorR", "bgColorG", "bgColorB", "bgColorA", "cueID"},
                                   {notATime("startTime"),
                                    {"fontSize", "28"},
                                    {"isBold", 1},
                                    {"bgColorR", "0"},
                                    notAUuid("trackID")}),
        row<RemoveSubtitleCueCommand>("subtitle.removeCue", "Remove Subtitle", true, both,
                                      R"({"trackID": "$A", "cueID": "$B"})"),
        row<UpdateSubtitleCueCommand>("subtitle.updateCue", "Update Subtitle", true, both,
                                      R"({"trackID": "$A", "cueID": "$B", "text": "New", "startTime": [1, 1],
                                          "endTime": [2, 1], "fontName": "DejaVu Serif", "fontSize": 20.0,
                                          "textColorR": 0.5, "textColorG": 0.5, "textColorB": 0.5, "textColorA": 1.0,
                                          "bgColorR": 0.0, "bgColorG": 0.0, "bgColorB": 0.0, "bgColorA": 0.5,
                                          "positionValue": "center", "alignmentValue": "right", "isBold": false,
                                          "isItalic": true})",
                                      {"text", "startTime", "endTime", "fontName", "fontSize", "textColorR",
                                       "textColorG", "textColorB", "textColorA", "bgColorR", "bgColorG", "bgColorB",
                                       "bgColorA", "positionValue", "alignmentValue", "isBold", "isItalic"},
                                      {notATime("endTime"), {"isItalic", "true"}, {"text", 5}}),
    };
    return rows;
}

// A sample key that is not listed counts as required. An optional key forgotten in the table
// therefore fails the required-key test, because leaving it out does not throw.
bool isOptional(const RecordRow& row, const std::string& key) {
    return std::ranges::find(row.optionalKeys, key) != row.optionalKeys.end();
}

// The readable list (what the engine's registry and the fuzzers read) holds exactly the table's rows that
// outside input may name: a command left out of it, or one the table does not know, fails here.
TEST(CommandRecordTable, HoldsEachCommandOnceAndTheReadableListExactlyItsRegistrableRows) {
    std::set<std::string_view> identifiers;
    std::vector<std::string> registrable;
    for (const auto& row : table()) {
        // insert reports false in second when the identifier is already in the set, which catches
        // a command entered in two rows.
        EXPECT_TRUE(identifiers.insert(row.type).second) << "twice: " << row.type;
        // A row marked neither always fails here, so every command listed has to be one that the
        // engine handles.
        EXPECT_NE(row.registration, Registration::neither) << row.type << " has no handler";
        if (row.registration == Registration::handlerAndType) registrable.emplace_back(row.type);
    }
    // The registry's identifiers are compared as a sequence in sorted order, while the table is
    // grouped by topic, so the table's side is sorted first.
    std::ranges::sort(registrable);
    // A local registry, not the shared one, so the result depends on registerReadableCommands
    // alone and not on whether an engine has run earlier in the same process.
    CommandBus::CommandRegistry readable;
    registerReadableCommands(readable);
    EXPECT_EQ(readable.typeIdentifiers(), registrable);
}

TEST(CommandRecordTable, EveryRecordNamesItselfAndReadsBackWhatItWrites) {
    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        // First the class's static members against the table. The same three facts are then asked
        // of a decoded command through the common interface, since a record could answer
        // differently there.
        EXPECT_EQ(row.recordType, row.type);
        EXPECT_EQ(row.recordDescription, row.description);
        EXPECT_EQ(row.recordMutating, row.mutating);

        const auto command = row.decode(row.sample);
        EXPECT_EQ(command->typeIdentifier(), row.type);
        EXPECT_EQ(command->undoDescription(), row.description);
        EXPECT_EQ(command->isMutating(), row.mutating);

        // Every field is written under its key, and what is written reads back to the same record.
        const json written = command->toJson();
        // Comparing whole objects catches a field that is dropped, written under another key or
        // added without being in the sample. Number comparison in this JSON library is by value,
        // so 20 and 20.0 count as equal.
        EXPECT_EQ(written, row.sample);
        // Commands are compared through their JSON, so no equality operator is needed on the
        // records themselves.
        EXPECT_EQ(row.decode(written)->toJson(), written);

        // An extra key, such as the type a script posts, is ignored.
        json withType = row.sample;
        // The key is added to a copy of the sample and must leave no trace in the output, which is
        // compared with what was written without it.
        withType["type"] = row.type;
        EXPECT_EQ(row.decode(withType)->toJson(), written);
    }
}

TEST(CommandRecordTable, RequiredKeysMustBePresentAndOptionalOnesMayBeMissingOrNull) {
    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        // Walks the top-level keys only. Keys inside nested values, such as the tangents of a
        // speed curve, are not dropped one by one here.
        for (const auto& [key, value] : row.sample.items()) {
            SCOPED_TRACE(key);
            // Two separate copies, one without the key and one with it set to null, so each form
            // is tried while the rest of the record is complete.
            json missing = row.sample;
            missing.erase(key);
            json null = row.sample;
            null[key] = nullptr;
            // For a required key both forms must throw: null is no substitute for a value. The
            // remaining checks apply to optional keys only.
            if (!isOptional(row, key)) {
                EXPECT_THROW(row.decode(missing), DecodeError);
                EXPECT_THROW(row.decode(null), DecodeError);
                continue;
            }
            // The output must equal the input with the key still gone, so a default is not written
            // out. An effect read without isEnabled, for instance, is written without it too.
            EXPECT_EQ(row.decode(missing)->toJson(), missing) << "an absent optional writes no key";
            // Compared with missing and not with null: the record forgets that the key was given
            // and leaves it out when writing.
            EXPECT_EQ(row.decode(null)->toJson(), missing) << "null reads as absent";
        }
        // The loop above only sees keys of the sample, so a misspelt name in optionalKeys would go
        // unnoticed there. This check catches it.
        for (const auto& key : row.optionalKeys) EXPECT_TRUE(row.sample.contains(key)) << "sample lacks " << key;

        // Several optional keys missing or null together.
        if (row.optionalKeys.size() < 2) continue;
        // Reached only with two or more optional keys, since a single one has been covered above.
        // For subtitle.updateCue all 17 go at once, leaving trackID and cueID, so the test also
        // shows that no optional key depends on another being present.
        json bare = row.sample;
        json nulls = row.sample;
        for (const auto& key : row.optionalKeys) {
            bare.erase(key);
            nulls[key] = nullptr;
        }
        // Uses rewritten and not decode, so that a refusal appears in the failure message as text
        // next to the expected object.
        EXPECT_EQ(rewritten(row, bare), bare);
        EXPECT_EQ(rewritten(row, nulls), bare);
    }
}

TEST(CommandRecordTable, MalformedValuesAreRefused) {
    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        for (const auto& bad : row.refused) {
            SCOPED_TRACE(bad.key + " = " + bad.value.dump());
            // Without this, a misspelt key would be added as an extra one and ignored, and the
            // missing refusal would be blamed on the record. Being an ASSERT, it ends the whole
            // test and not just this row.
            ASSERT_TRUE(row.sample.contains(bad.key));
            json changed = row.sample;
            // Overwrites one value in a fresh copy, so a refusal can only come from this key.
            changed[bad.key] = bad.value;
            EXPECT_THROW(row.decode(changed), DecodeError);
        }
        // A record with fields is read from an object only.
        if (!row.sample.empty()) {
            // Commands without fields, such as playback.play with its sample {}, are exempt, as
            // they have nothing to look up. For the others a list must give DecodeError and not
            // some other exception from the JSON library.
            EXPECT_THROW(row.decode(json::array({1})), DecodeError);
        }
    }
}

TEST(CommandRecordTable, TimesAreNormalisedWhenRead) {
    // 10/4 is reduced to 5/2. The two checks below look at the stored field and at the written
    // JSON separately, so a value reduced only on output would not pass.
    const auto split = SplitClipCommand::fromJson(sample(R"({"clipID": "$A", "atTime": [10, 4]})"));
    EXPECT_EQ(split->atTime, CoreMediaPlus::Rational(5, 2));
    EXPECT_EQ(split.toJson()["atTime"], json::parse("[5, 2]"));
}

// Every pair of integers in a sample, alone or in a list, is a time: given as [3n, 3d] it is written as [n, d].
TEST(CommandRecordTable, EveryTimeIsReadInLowestTerms) {
    // Recognises a time by shape alone: a list of exactly two integers. The size is tested before
    // the elements are touched. Pairs of fractions such as a tangent [0.25, 0.5] do not match, but
    // a new sample field holding two plain integers would be taken for a time.
    const auto isTime = [](const json& value) {
        return value.is_array() && value.size() == 2 && value[0].is_number_integer() && value[1].is_number_integer();
    };
    // Scaling both parts by 3 keeps the value and guarantees a common factor: [5, 2] becomes [15,
    // 6] and the slip offset [-1, 4] becomes [-3, 12], so the sign has to survive the reduction
    // too.
    const auto unreduced = [](const json& time) {
        return json::array({time[0].get<std::int64_t>() * 3, time[1].get<std::int64_t>() * 3});
    };
    // Counts the fields tried, so that the test cannot pass merely because the shape check stopped
    // matching anything.
    std::size_t times = 0;
    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        // Only top-level fields are examined. Keyframe times inside keyframeTracks lie deeper and
        // are not reached by this loop.
        for (const auto& [key, value] : row.sample.items()) {
            json given;
            if (isTime(value)) {
                given = unreduced(value);
            } else if (value.is_array() && !value.empty() && std::all_of(value.begin(), value.end(), isTime)) {
                // Handles lists of times such as angleSourceIns, where [[0, 1], [1, 2]] is given
                // as [[0, 3], [3, 6]]. The value starts as null and becomes a list with the first
                // push_back. Empty lists are kept out by the condition, because all_of is true for
                // them.
                for (const auto& time : value) given.push_back(unreduced(time));
            } else {
                continue;
            }
            ++times;
            SCOPED_TRACE(key + " = " + given.dump());
            json changed = row.sample;
            changed[key] = given;
            // The whole record is compared with the sample, so the reduced time must come back and
            // the other fields must be unaffected.
            EXPECT_EQ(rewritten(row, changed), row.sample);
        }
    }
    EXPECT_GT(times, 0u);
}

TEST(CommandRecordTable, UuidsAreReadInEitherCase) {
    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        // The ids are swapped in the dumped text and not in the JSON tree, which reaches them at
        // any depth, including inside lists such as clipIDs and angleIDs.
        const std::string written = row.sample.dump();
        std::string text = written;
        for (const std::string id : {idA, idB}) {
            std::string lower = id;
            // Only the hex letters change; digits and hyphens stay as they are. The parameter is
            // unsigned char because tolower is undefined for negative values.
            std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
            // The search resumes at the spot just replaced. Both ids contain letters, so the
            // lower-case text cannot match again and the loop ends.
            for (auto at = text.find(id); at != std::string::npos; at = text.find(id, at))
                text.replace(at, id.size(), lower);
        }
        // Rows without a UUID, such as the playback commands, come out unchanged and are skipped.
        // For the rest, lower-case input must be written in upper case, since the comparison is
        // with the untouched sample.
        if (text != written) {
            EXPECT_EQ(rewritten(row, json::parse(text)), row.sample);
        }
    }
}

// Throws on an unknown name instead of returning something empty, so a typing error in a test case
// fails with the missing type in the message. The reference points into the table and stays valid.
const RecordRow& rowOf(std::string_view type) {
    const auto found = std::ranges::find(table(), type, &RecordRow::type);
    if (found == table().end()) throw std::out_of_range("no row " + std::string(type));
    return *found;
}

/// A well-formed value given under `key` in place of the sample's, and the value written for it (the same
/// value when not named).
struct ReadCase {
    std::string_view type;
    std::string key;
    json given;
    std::optional<json> written = std::nullopt;
};

TEST(CommandRecordTable, OtherWellFormedValuesAreReadAndWrittenInOneForm) {
    // In the first case $B, $A and the lower-case spelling of $B make three entries but two ids,
    // so the output is [$A, $B]. In the second, three names stand against two angles, and the
    // reader must let that through. The JSON library turns a braced list of three strings into an
    // array, which is why those names need no parsing.
    const std::vector<ReadCase> cases = {
        // A clip named twice, in either case, is one clip of the set, written in UUID order.
        {"timeline.createCompoundClip", "clipIDs", sample(R"(["$B", "$A", "7c9e6679-7425-40de-944b-e07fc1f90ae7"])"),
         sample(R"(["$A", "$B"])")},
        // What only a handler can judge is left to it: lists of differing lengths (the handler names the
        // shortfall), negative indexes, placement words, empty names.
        {"timeline.createMulticamClip", "angleNames", {"Wide", "Close", "Spare"}},
        {"effects.moveEffect", "toIndex", -2},
        {"timeline.switchAngle", "angleIndex", -3},
        {"subtitle.addCue", "position", "somewhere"},
        {"subtitle.addTrack", "name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.key + " = " + c.given.dump());
        const RecordRow& row = rowOf(c.type);
        json changed = row.sample;
        // Only one field departs from the sample, so the expected object is the sample with that
        // same field replaced by the written form, or by the given value when none is named.
        changed[c.key] = c.given;
        json expected = row.sample;
        expected[c.key] = c.written.value_or(c.given);
        EXPECT_EQ(rewritten(row, changed), expected);
    }
}

// Adds nothing to the engine fixture. It gives the test below an engine that has been brought up,
// and with it the entries that the engine puts into the shared registry.
class CommandRegistryAfterEngine : public OrvantaAPITesting::EngineTest {};

TEST_F(CommandRegistryAfterEngine, HoldsExactlyTheRegistrableTypesAndRefusesEnvelopesOfTheOthers) {
    std::vector<std::string> expected;
    for (const auto& row : table())
        if (row.registration == Registration::handlerAndType) expected.emplace_back(row.type);
    std::ranges::sort(expected);
    // Equality in both directions: a type that is missing fails, and so does one that was
    // registered without belonging there. Here the process-wide registry is read, in contrast to
    // the local one filled by hand in the earlier test.
    EXPECT_EQ(CommandBus::CommandRegistry::shared().typeIdentifiers(), expected);

    for (const auto& row : table()) {
        SCOPED_TRACE(std::string(row.type));
        // Encoding works for every row, including commands that are not in the registry. Only
        // decoding has to find a type by name, so that is where the two kinds of row part ways.
        const auto envelope = CommandBus::CommandSerializer::encode(*row.decode(row.sample));
        if (row.registration == Registration::handlerAndType) {
            const auto decoded = CommandBus::CommandSerializer::decode(envelope);
            // Built directly by the record's own reader, without the registry, to have an object
            // of the right class to compare with.
            const auto built = row.decode(row.sample);
            // typeid yields the class of the object itself only when given an expression of the
            // polymorphic base type. The named references provide that and keep the dereference
            // out of the typeid operand.
            const CommandBus::Command& decodedCommand = *decoded;
            const CommandBus::Command& builtCommand = *built;
            EXPECT_TRUE(typeid(decodedCommand) == typeid(builtCommand))
                << "decoded as " << typeid(decodedCommand).name();
            // The class may be right and its content still lost, so the fields are checked after
            // the trip through the envelope as well.
            EXPECT_EQ(decoded->toJson(), row.sample);
            continue;
        }
        try {
            // The result is dropped because this call is expected to throw. Reaching the next
            // statement means that the envelope was accepted, which is recorded as a failure.
            CommandBus::CommandSerializer::decode(envelope);
            ADD_FAILURE() << "decoded";
        } catch (const CommandBus::CommandError& error) {
            // Both the code and the exact wording are fixed here. For media.import the message has
            // to be "Unknown command type: media.import", so the refusal names the command and
            // cannot be mistaken for a complaint about its fields. An exception of another type is
            // not caught and fails the test.
            EXPECT_EQ(error.code(), CommandBus::CommandError::Code::serializationFailed);
            EXPECT_EQ(error.message(), "Unknown command type: " + std::string(row.type));
        }
    }
}

}  // namespace
