// Project files written by hand to break the limits the commands keep. Each is refused whole, with the key path
// of the value and the rule it breaks, and the open work stays as it was; or, for items the editor may have saved
// itself, it loads with the item left out (or brought within range) and listed in the load report. Either way no
// value a command would refuse reaches the work or the next save. An export is held to the presets' frame rates
// whatever set the project's rate.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/HandWrittenProject.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace OrvantaAPI;
using CoreMediaPlus::Rational;
using nlohmann::json;

// JSON pointers into the hand-written project, telling a case where to put its value. The load
// answers with the same place as a key path: "/sequences/0/tracks/0/clips/0" here is
// "sequences[0].tracks[0].clips[0]" there.
constexpr const char* clipAPointer = "/sequences/0/tracks/0/clips/0";
constexpr const char* brightnessPointer = "/sequences/0/tracks/0/clips/0/effects/0";
// Track 0 of the hand-written sequence is the video track and track 1 the subtitle track, so cues
// are reached through index 1.
constexpr const char* cuesPointer = "/sequences/0/tracks/1/cues";

// Appends `rest` to `base` as it stands, so `rest` must bring its own leading slash: `cuesPointer`
// with "/0/endTime" gives "/sequences/0/tracks/1/cues/0/endTime". The conversion to std::string is
// needed because two character pointers cannot be added.
std::string pointerAt(const char* base, const char* rest) { return std::string(base) + rest; }

// Gives each test a round trip through the disk: `load` writes a JSON document and runs the load
// command on it, `fileReport` reads what that load noted, and `saved` runs the save command and
// parses the result. The load report belongs to the engine's project box, so `fileReport` has to
// be read after the load it is meant for. Both commands go through `attempt`, which hands back
// failures as results a test can inspect.
class HostileProjectFileTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    /// Writes `document` as the project of a new folder and loads it.
    CommandBus::CommandResult load(const json& document) {
        // The counter is shared with `saved`, so a load followed by a save uses p1 and saved2, and
        // no case finds files left by an earlier one.
        const fs::path folder = projects / ("p" + std::to_string(++count));
        fs::create_directories(folder);
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk before the command below reads it.
        std::ofstream(folder / "project.json") << document.dump(2);
        // The command is given the folder, not the file; "project.json" is the name it has to have
        // inside.
        return attempt(CommandBus::makeCommand(LoadProjectCommand({.url = folder})));
    }

    /// The load report's lines about the file itself (not the media it did not find).
    std::vector<std::string> fileReport() const {
        std::vector<std::string> lines;
        // The media named by the hand-written project do not exist, so even a faultless load
        // reports them. Leaving those lines out lets a test compare the rest exactly.
        for (const auto& line : engine->projectBox().loadReport)
            if (!line.starts_with("Media not found")) lines.push_back(line);
        return lines;
    }

    /// The work saved again, as JSON.
    json saved() {
        // A new folder for each save, so what is parsed below can only come from this save and not
        // from the file that was loaded.
        const fs::path folder = projects / ("saved" + std::to_string(++count));
        const auto result = attempt(CommandBus::makeCommand(SaveProjectCommand({.url = folder})));
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns JSON. The error is read only when the check fails, as the streamed
        // text is evaluated on that branch alone.
        EXPECT_FALSE(result.isFailure()) << result.error().what();
        return json::parse(std::ifstream(folder / "project.json"));
    }

    // Parent of the folders that `load` and `saved` create, and of the movie path in the export
    // test.
    TestSupport::TempDir projects;
    // Raised before each use, so numbering starts at 1; never reset within a test.
    int count = 0;
};

// The baseline for the tests below: since the unchanged file loads with nothing reported about
// itself, a refusal or a report line there is owed to the one value the case changed.
TEST_F(HostileProjectFileTest, TheFileAsWrittenLoadsWhole) {
    const auto result = load(json::parse(TestSupport::handWrittenProject));
    ASSERT_FALSE(result.isFailure()) << result.error().what();
    EXPECT_TRUE(fileReport().empty());
    // Together with the empty `fileReport` above, a total of two means that both lines are of the
    // "Media not found" kind.
    EXPECT_EQ(engine->projectBox().loadReport.size(), 2u);  // the two media files
    const auto& timeline = OrvantaAPI::liveTimeline(*engine);
    EXPECT_EQ(timeline.allClips().size(), 2u);
    // An ASSERT, because `front()` on the next line needs a track to be there.
    ASSERT_EQ(timeline.subtitleTracks().size(), 1u);
    EXPECT_EQ(timeline.subtitleTracks().front()->cues().size(), 2u);
    EXPECT_EQ(timeline.markerManager().markers().size(), 2u);
    // These counts (two clips, one subtitle track, one transition) differ from those of the open
    // work in the refusal test, which is how a partly loaded file would show there.
    EXPECT_EQ(engine->transitionStore().ids().size(), 1u);
}

// Values no road of the editor makes: the file is refused whole, naming the value's key path and the rule.
TEST_F(HostileProjectFileTest, EachBrokenLimitIsRefusedWithItsKeyPathAndRule) {
    // Key paths that many expected refusals begin with. A rule about one value adds the key, as in
    // ".speed"; a rule about two values together, such as source in against source out, stops at
    // the clip.
    const std::string clipPath = "sequences[0].tracks[0].clips[0]";
    const std::string cuePath = "sequences[0].tracks[1].cues[0]";
    // Carries the id of the effect already on the first clip but is of another kind, contrast.
    // Placed on the second clip, it shows that effect ids must be unique across clips, whatever
    // the effects are.
    const std::string effectJSON = R"([{"id": "EF000000-0000-4000-8000-000000000001", "effectID": "builtin.contrast",
        "name": "Contrast", "isEnabled": true, "parameters": {}, "keyframes": {}}])";
    // A complete cue from 1 s to 2 s with its own id, so that the track it is put on is the rule
    // it breaks.
    const std::string cueJSON = R"([{"id": "CE000000-0000-4000-8000-000000000009", "text": "Nine", "startTime": [1, 1],
        "endTime": [2, 1], "style": {"fontName": "Sans", "fontSize": 24, "textColor": {"r": 1, "g": 1, "b": 1, "a": 1},
        "position": "bottom", "alignment": "center", "isBold": false, "isItalic": false}}])";
    // Builds a clip in which only the start time varies. Times are written as [numerator,
    // denominator], so "[500, 1]" is 500 s; the rest is one second of source at normal speed.
    const auto clipJSON = [](const std::string& startTime) {
        return R"({"id": "C1000000-0000-4000-8000-0000000000C1", "sourceAssetID": "B1000000-0000-4000-8000-000000000001",
            "startTime": )" +
               startTime + R"(, "sourceIn": [0, 1], "sourceOut": [1, 1], "speed": [1, 1], "isEnabled": true,
            "effects": [], "volume": 1, "opacity": 1, "position": [0, 0], "scale": [1, 1], "rotation": 0})";
    };
    // Wraps one such clip in a compound clip with fixed ids. Two calls therefore give two compound
    // clips under one id, and a start of "[-50, 1]" puts the bad value deep inside the nested
    // sequence, where the key path must still reach it.
    const auto compoundJSON = [&](const std::string& clipStartTime) {
        return R"({"id": "C0000000-0000-4000-8000-000000000001", "name": "Compound Clip",
            "sequence": {"id": "C0000000-0000-4000-8000-000000000001", "name": "Compound Clip", "markers": [],
            "tracks": [{"id": "7A000000-0000-4000-8000-0000000000C1", "name": "V1", "trackType": "video",
                        "isMuted": false, "isLocked": false, "clips": [)" +
               clipJSON(clipStartTime) + "]}]}}";
    };
    // The angle's source out is fixed at 2 s, so a source in of "[3, 1]" is a reversed range while
    // "[0, 1]" is a good one. Each case spoils one argument and keeps the other valid.
    const auto multicamJSON = [](const std::string& angleIn, const std::string& switchTime) {
        return R"([{"id": "3C000000-0000-4000-8000-000000000001", "name": "Multicam", "activeAngleIndex": 0,
            "angles": [{"id": "3C000000-0000-4000-8000-0000000000A1", "name": "Wide", "sourceAssetID":
                        "B1000000-0000-4000-8000-000000000001", "sourceIn": )" +
               angleIn + R"(, "sourceOut": [2, 1]}],
            "angleSwitches": [{"time": )" +
               switchTime + R"(, "angleIndex": 0}]}])";
    };
    // Each case puts `value` at `pointer` and expects `refusal` word for word. `value` is JSON
    // text, so a string needs its own quotes inside the raw literal. Times of 10^12 s lie far
    // beyond the limit of 100 hours, which is 360,000 s. Where an id occurs twice, the refusal
    // names the later item, index 1, since the first was accepted before it. A pointer may also
    // name a new place: "/transitions/1" adds a second transition to the single one in the file.
    const struct {
        const char* what;
        std::string pointer, value, refusal;
    } cases[] = {
        {"clips on a subtitle track", "/sequences/0/tracks/1/clips", "[" + clipJSON("[500, 1]") + "]",
         "sequences[0].tracks[1].clips: A subtitle track holds no clips"},
        {"cues on a video track", "/sequences/0/tracks/0/cues", cueJSON,
         "sequences[0].tracks[0].cues: Only a subtitle track holds subtitle cues"},
        {"a clip inside a compound clip at -50 s", "/sequences/0/compoundClips", "[" + compoundJSON("[-50, 1]") + "]",
         "sequences[0].compoundClips[0].sequence.tracks[0].clips[0].startTime: Invalid startTime: before zero"},
        {"two compound clips under one id", "/sequences/0/compoundClips",
         "[" + compoundJSON("[0, 1]") + ", " + compoundJSON("[0, 1]") + "]",
         "sequences[0].compoundClips[1].id: Compound clip already exists: C0000000-0000-4000-8000-000000000001"},
        {"a multicam angle whose source in is after its out", "/sequences/0/multicamClips",
         multicamJSON("[3, 1]", "[1, 1]"), "sequences[0].multicamClips[0].angles[0]: Invalid source range"},
        {"a multicam switch at 10^12 s", "/sequences/0/multicamClips", multicamJSON("[0, 1]", "[1000000000000, 1]"),
         "sequences[0].multicamClips[0].angleSwitches[0].time: Invalid time: beyond 100 hours"},
        {"a speed of 0", pointerAt(clipAPointer, "/speed"), "[0, 1]", clipPath + ".speed: Speed must be positive"},
        {"a speed of -2", pointerAt(clipAPointer, "/speed"), "[-2, 1]", clipPath + ".speed: Speed must be positive"},
        {"a speed of 0/0", pointerAt(clipAPointer, "/speed"), "[1, 0]", clipPath + ".speed: Speed must be positive"},
        {"a speed of 10^-12", pointerAt(clipAPointer, "/speed"), "[1, 1000000000000]",
         clipPath + ".speed: Speed must be at least 0.000001: a slower clip would play nothing"},
        {"a speed of 10^12", pointerAt(clipAPointer, "/speed"), "[1000000000000, 1]",
         clipPath + ".speed: Speed must be below 1000000000000"},
        {"a clip at -50 s", pointerAt(clipAPointer, "/startTime"), "[-50, 1]",
         clipPath + ".startTime: Invalid startTime: before zero"},
        {"a clip at 10^12 s", pointerAt(clipAPointer, "/startTime"), "[1000000000000, 1]",
         clipPath + ".startTime: Invalid startTime: beyond 100 hours"},
        {"a source in after the source out", pointerAt(clipAPointer, "/sourceIn"), "[3, 1]",
         clipPath + ": Invalid source range"},
        {"a source in the media layer cannot time", pointerAt(clipAPointer, "/sourceIn"), "[1, 4294967296]",
         clipPath + ".sourceIn: Invalid sourceIn"},
        {"a source out 10^12 s in", pointerAt(clipAPointer, "/sourceOut"), "[1000000000000, 1]",
         clipPath + ".sourceOut: Invalid sourceOut: beyond 100 hours"},
        {"a transition of -5 s", "/sequences/0/transitions/0/duration", "[-5, 1]",
         "sequences[0].transitions[0].duration: Invalid transition duration"},
        {"a transition of 0 s", "/sequences/0/transitions/0/duration", "[0, 1]",
         "sequences[0].transitions[0].duration: A transition must be longer than zero"},
        {"a transition of 10^9 s", "/sequences/0/transitions/0/duration", "[1000000000, 1]",
         "sequences[0].transitions[0].duration: Invalid transition duration"},
        {"a cue from 10^12 s", pointerAt(cuesPointer, "/0/startTime"), "[1000000000000, 1]",
         cuePath + ".startTime: Invalid startTime: beyond 100 hours"},
        {"a cue until 10^12 s", pointerAt(cuesPointer, "/0/endTime"), "[1000000000000, 1]",
         cuePath + ".endTime: Invalid endTime: beyond 100 hours"},
        {"a cue font size of 10^308", pointerAt(cuesPointer, "/0/style/fontSize"), "1e308",
         cuePath + ".style.fontSize: A subtitle's font size must be from 0 to 1000 points"},
        {"a marker at 10^12 s", "/sequences/0/markers/0/time", "[1000000000000, 1]",
         "sequences[0].markers[0].time: Invalid time: beyond 100 hours"},
        {"a keyframe at 10^12 s", pointerAt(brightnessPointer, "/keyframes/brightness/1/time"), "[1000000000000, 1]",
         clipPath + ".effects[0].keyframes.brightness[1].time: Invalid time: beyond 100 hours"},
        {"a frame rate of 10^9 fps", "/settings/frameRate", "[1000000000, 1]",
         "settings.frameRate: The frame rate must be from 1 to 240 frames per second"},
        {"a frame rate of 0 fps", "/settings/frameRate", "[0, 1]",
         "settings.frameRate: The frame rate must be from 1 to 240 frames per second"},
        {"two clips under one id", "/sequences/0/tracks/0/clips/1/id", R"("C1000000-0000-4000-8000-00000000000A")",
         "sequences[0].tracks[0].clips[1].id: Clip already exists: C1000000-0000-4000-8000-00000000000A"},
        {"two tracks under one id", "/sequences/0/tracks/1/id", R"("7A000000-0000-4000-8000-000000000001")",
         "sequences[0].tracks[1].id: Track already exists: 7A000000-0000-4000-8000-000000000001"},
        {"two effects under one id", "/sequences/0/tracks/0/clips/1/effects", effectJSON,
         "sequences[0].tracks[0].clips[1].effects[0].id: Effect already exists: EF000000-0000-4000-8000-000000000001"},
        {"two cues under one id", pointerAt(cuesPointer, "/1/id"), R"("CE000000-0000-4000-8000-000000000001")",
         "sequences[0].tracks[1].cues[1].id: Subtitle cue already exists: CE000000-0000-4000-8000-000000000001"},
        {"two markers under one id", "/sequences/0/markers/1/id", R"("3A000000-0000-4000-8000-000000000001")",
         "sequences[0].markers[1].id: Marker already exists: 3A000000-0000-4000-8000-000000000001"},
        {"two transitions under one id", "/sequences/0/transitions/1",
         R"({"id": "70000000-0000-4000-8000-000000000001", "kind": "dipToBlack", "duration": [1, 2],
             "clipAID": "C1000000-0000-4000-8000-00000000000B", "clipBID": "C1000000-0000-4000-8000-00000000000A"})",
         "sequences[0].transitions[1].id: Transition already exists: 70000000-0000-4000-8000-000000000001"},
        {"two bin items under one id", "/bin/items/1/id", R"("B1000000-0000-4000-8000-000000000001")",
         "bin.items[1].id: Media item already exists: B1000000-0000-4000-8000-000000000001"},
    };

    // The open work: one track with one clip.
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // The open work must not be empty, or a load that cleared it would pass unnoticed. One clip
    // with no subtitles and no transitions also differs from the file in all three counts.
    const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(
        timeline.requestAddClip(Platform::Core::Uuid::random(), track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));
    // A copy taken once, before the loop, so a small change left behind by one refused load would
    // still show in the cases after it.
    const auto projectBefore = engine->project();
    for (const auto& c : cases) {
        // Adds the case's name to the failures of this pass, which would otherwise all point to
        // the same lines.
        SCOPED_TRACE(c.what);
        const auto result = load(TestSupport::handWrittenProjectWith(c.pointer, c.value));
        // Stops the whole test: a successful load has no error to read below, and it would have
        // replaced the open work that the remaining cases compare with.
        ASSERT_TRUE(result.isFailure()) << "loaded";
        // The full text is compared, so both the key path and the rule are fixed; a change in the
        // wording of a rule has to be made here too.
        EXPECT_EQ(result.error().message(), c.refusal);
        EXPECT_EQ(engine->project(), projectBefore);
        // The project may compare equal while the timeline and the transition store have changed,
        // so these are checked apart from it.
        EXPECT_EQ(timeline.allClips().size(), 1u);
        EXPECT_TRUE(timeline.subtitleTracks().empty());
        EXPECT_TRUE(engine->transitionStore().ids().empty());
    }
}

// Items the editor may have saved itself (a deleted clip's transition, a SubRip cue of no length, effect values
// of a former version): the rest of the work opens, the item is left out or brought within range and listed in
// the load report, and the next save holds only what a command would take.
TEST_F(HostileProjectFileTest, ItemsTheEditorMayHaveSavedAreLeftOutAndReported) {
    const std::string effectPath = "sequences[0].tracks[0].clips[0].effects[0]";
    // The brightness effect's parameters as the file gives them. When an unknown parameter is
    // added and then left out, these must come through the save unchanged.
    const json baseParameters = json::parse(R"({"brightness": {"float": {"_0": 0.5}}})");
    // Here `reported` is the one line expected in the load report: the key path, then "left out"
    // or "brought within range", then the rule. A number beyond the range is moved to the nearest
    // end, so 5 is saved as 1 and -7 as -1; a value of the wrong kind has no nearest value and is
    // dropped.
    const struct {
        const char* what;
        std::string pointer, value, reported;
        // Where the saved file holds the item, and what it holds there.
        std::string savedPointer;
        // A null, written `json()`, means that nothing may be at `savedPointer`. It differs from
        // `json::array()` and `json::object()`, which require an empty container to be there.
        json saved;
    } cases[] = {
        {"a transition to a clip not in the sequence", "/sequences/0/transitions/0/clipBID",
         R"("C1000000-0000-4000-8000-0000000000FF")",
         "sequences[0].transitions[0] left out: Clip not found: C1000000-0000-4000-8000-0000000000FF",
         "/sequences/0/transitions", json::array()},
        {"a cue ending before it starts", pointerAt(cuesPointer, "/1/endTime"), "[2, 1]",
         "sequences[0].tracks[1].cues[1] left out: A subtitle cue must end after it starts",
         pointerAt(cuesPointer, "/1"), json()},
        {"a colour for brightness", pointerAt(brightnessPointer, "/parameters/brightness"),
         R"({"color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
         effectPath + ".parameters.brightness left out: Parameter \"brightness\" of Brightness takes a float, "
                      "not a color",
         pointerAt(brightnessPointer, "/parameters"), json::object()},
        {"an int for brightness", pointerAt(brightnessPointer, "/parameters/brightness"), R"({"int": {"_0": 1}})",
         effectPath + ".parameters.brightness left out: Parameter \"brightness\" of Brightness takes a float, "
                      "not an int",
         pointerAt(brightnessPointer, "/parameters"), json::object()},
        {"a brightness of 5", pointerAt(brightnessPointer, "/parameters/brightness"), R"({"float": {"_0": 5}})",
         effectPath + ".parameters.brightness brought within range: Parameter \"brightness\" of Brightness must "
                      "lie within -1...1, got 5",
         pointerAt(brightnessPointer, "/parameters/brightness"), json::parse(R"({"float": {"_0": 1.0}})")},
        {"a parameter brightness does not have", pointerAt(brightnessPointer, "/parameters/radius"),
         R"({"float": {"_0": 5}})",
         effectPath + ".parameters.radius left out: Effect Brightness has no parameter radius",
         pointerAt(brightnessPointer, "/parameters"), baseParameters},
        {"a keyframe of another kind", pointerAt(brightnessPointer, "/keyframes/brightness/1/value"),
         R"({"bool": {"_0": true}})",
         effectPath + ".keyframes.brightness[1].value left out: Parameter \"brightness\" of Brightness takes a "
                      "float, not a bool",
         pointerAt(brightnessPointer, "/keyframes/brightness/1"), json()},
        {"a keyframe beyond the range", pointerAt(brightnessPointer, "/keyframes/brightness/1/value"),
         R"({"float": {"_0": -7}})",
         effectPath + ".keyframes.brightness[1].value brought within range: Parameter \"brightness\" of "
                      "Brightness must lie within -1...1, got -7",
         pointerAt(brightnessPointer, "/keyframes/brightness/1/value"), json::parse(R"({"float": {"_0": -1.0}})")},
        {"keyframes of a parameter brightness does not have", pointerAt(brightnessPointer, "/keyframes/radius"),
         R"([{"time": [0, 1], "value": {"float": {"_0": 3}}, "interpolation": "hold"}])",
         effectPath + ".keyframes.radius left out: Effect Brightness has no parameter radius",
         pointerAt(brightnessPointer, "/keyframes/radius"), json()},
    };
    // Every case loads over the work of the one before. The clip and marker counts of two thus
    // also show that a load replaces the work and does not add to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = load(TestSupport::handWrittenProjectWith(c.pointer, c.value));
        // Must stop the test, because after a failed load the checks below would look at the
        // previous case's work.
        ASSERT_FALSE(result.isFailure()) << result.error().what();
        // Compared as a whole list, so a second line about the file fails the case as much as a
        // missing one.
        EXPECT_EQ(fileReport(), std::vector<std::string>{c.reported});
        // The rest of the work is there.
        EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).allClips().size(), 2u);
        // The changed item is never a clip or a marker, so both counts stay as in the untouched
        // file, even when the clip's own effect is altered.
        EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).markerManager().markers().size(), 2u);

        // Saving reads the work back out of the engine, so this shows what was really kept, not
        // only what was reported.
        const json again = saved();
        const json::json_pointer where(c.savedPointer);
        // For a cue or keyframe left out, index 1 must be gone from the list. Otherwise the value
        // is compared, and a missing place reads as null through the default, so it fails with the
        // saved file printed instead of throwing.
        if (c.saved.is_null()) EXPECT_FALSE(again.contains(where)) << again.dump();
        else EXPECT_EQ(again.value(where, json()), c.saved) << again.dump();
    }
}

// The direct road to the project's settings takes any rate; an export refuses one beyond the presets' range
// before it writes anything, instead of writing frames without end.
TEST_F(HostileProjectFileTest, AnExportAtAnAbsurdProjectRateIsRefused) {
    // Starts from the project's own valid rate. The absurd one cannot come from a file, as the
    // load would refuse it, so it is set afterwards.
    ASSERT_FALSE(load(json::parse(TestSupport::handWrittenProject)).isFailure());
    // A copy, so the new rate takes effect only through `updateSettings`.
    auto settings = engine->project().settings;
    // At this rate a single second of timeline would be 1,000,000,000 frames.
    settings.frameRate = Rational(1'000'000'000, 1);
    engine->projectAPI().updateSettings(settings);
    const fs::path movie = projects / "movie.mp4";

    // The same rule as when a file holds this rate, but without a key path, since no file value is
    // being named.
    const std::string rule = "The frame rate must be from 1 to 240 frames per second";
    // The export is tried by both roads, first as a command and then through the facade, because
    // each must apply the rule.
    const auto refused =
        attempt(CommandBus::makeCommand(ExportCommand({.outputURL = movie, .preset = ExportPreset::h264_1080p})));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.error().message(), rule);
    // The facade returns a task, which makes progress only while the test's loop is run; this runs
    // the loop until the task has its result.
    const auto throughFacade =
        Platform::Core::runUntilComplete(loop, engine->exportAPI().exportTo(movie, ExportPreset::h264_1080p));
    ASSERT_TRUE(throughFacade.isFailure());
    EXPECT_EQ(throughFacade.error().message(), rule);
    // Neither refusal may leave an export marked as running or a file at the output path, not even
    // an empty one.
    EXPECT_FALSE(engine->exportProgress().isExporting());
    EXPECT_FALSE(fs::exists(movie));
}

}  // namespace
