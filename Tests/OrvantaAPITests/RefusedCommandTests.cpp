// Commands that cannot do what they say are refused with a clear error and change nothing, instead of
// answering success after doing nothing or something else: a transition of no length, a keyframe removal
// where there is none, a subtitle cue that ends before it starts, a seek outside the timeline's reach, a
// frame step so large it would wrap, and effect values outside what the effect takes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Commands/TransitionCommands.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPI;
using namespace std::chrono_literals;
using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CommandBus::makeCommand;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

using OrvantaAPITesting::sec;

/// One video track with clips A [0, 10) and B [10, 20), a blur on A with a keyframe of its radius at 1 s, and a
/// subtitle track with one cue from 1 s to 2 s.
class RefusedCommandTest : public OrvantaAPITesting::ReadyEngineTest {
protected:
    // Starts from the base fixture's engine and lays out the timeline directly in the model, while
    // the effect, its keyframe and the cue go through commands. A fatal failure inside the base
    // set-up would only leave that function, so the macro is needed to stop here as well.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ReadyEngineTest::SetUp());
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto v1 = *timeline.requestTrackInsert(0, TrackType::video);
        // The three times are the position on the track, then the start and end within the source.
        // A covers 0 to 10 s and B is placed at 10 s, so the two meet at a cut where a transition
        // can be asked for.
        clipA = *timeline.requestAddClip(asset, v1, sec(0), sec(0), sec(10));
        clipB = *timeline.requestAddClip(asset, v1, sec(10), sec(0), sec(10));
        // The effect gets an id chosen beforehand, as the cue does below, so that later commands
        // can name it without looking it up.
        dispatch(makeCommand(AddEffectCommand(
            {.clipID = clipA, .pluginID = "builtin.gaussianBlur", .effectName = "Gaussian Blur", .effectID = blur})));
        // This keyframe at 1 s is the one real target for removal. The refusals aim beside it, at
        // another time or another parameter.
        dispatch(makeCommand(AddKeyframeCommand({.clipID = clipA,
                                                 .effectID = blur,
                                                 .parameterName = "radius",
                                                 .time = sec(1),
                                                 .value = ParameterValue::ofFloat(4)})));
        subtitles = timeline.requestAddSubtitleTrack("Subtitles");
        dispatch(makeCommand(AddSubtitleCueCommand({.trackID = subtitles,
                                                    .text = "Hello",
                                                    .startTime = sec(1),
                                                    .endTime = sec(2),
                                                    .fontName = "Sans",
                                                    .fontSize = 24,
                                                    .textColorR = 1,
                                                    .textColorG = 1,
                                                    .textColorB = 1,
                                                    .textColorA = 1,
                                                    .cueID = cue})));
    }

    // Carries out a command that must succeed. The assertion ends this helper alone: the calling
    // test runs on after a failure, so later checks may fail as a consequence of the first.
    void dispatch(AnyCommand command) {
        const auto result = attempt(std::move(command));
        ASSERT_FALSE(result.isFailure()) << result.error().what();
    }

    /// What these commands could change: transitions, the blur's values and keyframes, the cues, the playhead.
    std::string state() {
        // The snapshot is plain text, so one comparison covers it all and a mismatch shows the
        // line that differs. A new kind of command tested here needs its effects added to this
        // text, or a change would pass unnoticed.
        std::ostringstream out;
        out << "transitions " << engine->transitionStore().ids().size() << '\n';
        // Goes through all effects on clip A, not just the blur, so an effect wrongly added by a
        // refused command shows up as an extra line. A parameter contributes its name.
        for (const auto& effect : engine->effectStacks().stack(clipA)->effects()) {
            out << effect->pluginID();
            for (const auto& name : effect->parameters().allKeys()) out << ' ' << name;
            out << '\n';
            // A keyframe contributes its parameter and time, enough to notice one added or
            // removed.
            for (const auto& [parameter, track] : effect->keyframeTracks())
                for (const auto& keyframe : track.keyframes)
                    out << parameter << '@' << keyframe.time.description() << '\n';
        }
        // Cues of all subtitle tracks are listed by their times, which catches an added cue as
        // well as one whose start or end moved.
        for (const auto& track : OrvantaAPI::liveTimeline(*engine).subtitleTracks())
            for (const auto& c : track->cues())
                out << "cue " << c.startTime.description() << '-' << c.endTime.description() << '\n';
        // The playhead is what a seek or a frame step would move.
        out << "playhead " << engine->transport().currentTime().description() << '\n';
        return out.str();
    }

    // Takes the state and the number of undo entries, attempts the command, and requires a
    // validation error with exactly this message, an unchanged state and no new undo entry. The
    // exact message matters: a command refused for some other reason than the one under test fails
    // here.
    void expectRefused(const char* what, AnyCommand command, const std::string& message) {
        // The assertions sit in this shared helper, so without the trace a failure would not say
        // which command was being tried.
        SCOPED_TRACE(what);
        const auto before = state();
        const auto steps = engine->dispatcher().undoEntries().size();
        const auto result = attempt(std::move(command));
        // This has to be fatal, because the lines after it read the error of the result, which is
        // there only if the command failed.
        ASSERT_TRUE(result.isFailure()) << "succeeded";
        EXPECT_EQ(result.error().code(), CommandError::Code::validationFailed) << result.error().what();
        EXPECT_EQ(result.error().message(), message);
        // Work the command may have posted to the loop gets its turn before the comparison;
        // otherwise a late change would be missed.
        loop.runUntilIdle();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(engine->dispatcher().undoEntries().size(), steps);
    }

    // A made-up id that belongs to no imported file. The timeline model takes clips of it all the
    // same, so these tests need no media.
    const Uuid asset = Uuid::random();
    const Uuid blur = Uuid::random();
    const Uuid cue = Uuid::random();
    // Filled in by the set-up with the ids the timeline hands out, unlike the constants above,
    // which are chosen here.
    Uuid clipA, clipB, subtitles;
};

// Every refusal below starts from the same untouched timeline, since the one before it changed
// nothing. The commands that do succeed therefore come last.
TEST_F(RefusedCommandTest, CommandsThatCannotDoWhatTheySayAreRefusedAndChangeNothing) {
    // 2^63 - 1, the largest signed 64-bit value: adding even 1 to it, or multiplying it by a frame
    // length, would overflow.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    expectRefused("a transition of no length",
                  makeCommand(AddTransitionCommand(
                      {.clipAID = clipA, .clipBID = clipB, .transitionType = "crossDissolve", .duration = sec(0)})),
                  "A transition must be longer than zero");
    // The blur does have a keyframe of its radius, but at 1 s and not at 2 s, so the time is what
    // the refusal depends on.
    expectRefused("a keyframe removed where there is none",
                  makeCommand(RemoveKeyframeCommand(
                      {.clipID = clipA, .effectID = blur, .parameterName = "radius", .time = sec(2)})),
                  "No keyframe of radius at that time");
    // Here the time is that of the existing keyframe and the parameter is the wrong one, so a
    // match on time alone would remove the radius keyframe.
    expectRefused("a keyframe removed from a parameter without any",
                  makeCommand(RemoveKeyframeCommand(
                      {.clipID = clipA, .effectID = blur, .parameterName = "other", .time = sec(1)})),
                  "No keyframe of other at that time");
    expectRefused("a cue that ends before it starts",
                  makeCommand(AddSubtitleCueCommand({.trackID = subtitles,
                                                     .text = "Back",
                                                     .startTime = sec(5),
                                                     .endTime = sec(3),
                                                     .fontName = "Sans",
                                                     .fontSize = 24})),
                  "A subtitle cue must end after it starts");
    // The command carries just a new end of 1/2 s. It has to be held against the start the cue
    // already has, 1 s, as nothing within the command itself is contradictory.
    expectRefused("a cue moved to end before its start",
                  makeCommand(UpdateSubtitleCueCommand({.trackID = subtitles, .cueID = cue, .endTime = sec(1, 2)})),
                  "A subtitle cue must end after it starts");
    const std::string fontRule = "A subtitle's font size must be from 0 to 1000 points";
    // One finite value near the limit of a double, one just above the upper bound, one below zero,
    // and NaN. NaN compares false with any bound, so a check of the form "below 0 or above 1000"
    // would let it through.
    for (const double size : {1e308, 1001.0, -1.0, std::nan("")}) {
        expectRefused("a cue of an absurd font size",
                      makeCommand(AddSubtitleCueCommand({.trackID = subtitles,
                                                         .text = "Huge",
                                                         .startTime = sec(3),
                                                         .endTime = sec(4),
                                                         .fontName = "Sans",
                                                         .fontSize = size})),
                      fontRule);
        expectRefused("a cue given an absurd font size",
                      makeCommand(UpdateSubtitleCueCommand({.trackID = subtitles, .cueID = cue, .fontSize = size})),
                      fontRule);
        // Importing is a third way for a cue to come in, beside adding and updating, and is held
        // to the same rule. The cue's times, 3 s to 4 s, are in order, so its size is the sole
        // reason for the refusal.
        expectRefused("imported cues of an absurd font size",
                      makeCommand(ImportSubtitlesCommand({.trackID = subtitles,
                                                          .cues = {ProjectModel::SubtitleCueData{
                                                              Uuid::random(), "Huge", sec(3), sec(4),
                                                              ProjectModel::SubtitleStyleData{.fontSize = size}}}})),
                      fontRule);
    }
    expectRefused("a seek before zero", makeCommand(SeekCommand({.time = sec(-5)})), "Invalid seek time: before zero");
    // The bound is 100 hours, which is 360000 s; this time is the largest whole number of seconds
    // the type can hold.
    expectRefused("a seek to 2^63 s", makeCommand(SeekCommand({.time = Rational(most, 1)})),
                  "Invalid seek time: beyond 100 hours");
    expectRefused("a step of 2^63 - 1 frames", makeCommand(StepForwardCommand({.frames = most})),
                  "Invalid frame count: beyond 100 hours");
    // Going back by this much is refused for its size, with the message of the step forward and
    // not the one for a seek before zero.
    expectRefused("a step back of 2^63 - 1 frames", makeCommand(StepBackwardCommand({.frames = most})),
                  "Invalid frame count: beyond 100 hours");
    expectRefused("a negative step", makeCommand(StepForwardCommand({.frames = -1})), "Invalid frame count: negative");

    // What they were mistaken for still works.
    dispatch(makeCommand(
        RemoveKeyframeCommand({.clipID = clipA, .effectID = blur, .parameterName = "radius", .time = sec(1)})));
    // The end moves from 2 s to 3 s and stays after the start at 1 s, so the same kind of command
    // that was refused above goes through.
    dispatch(makeCommand(UpdateSubtitleCueCommand({.trackID = subtitles, .cueID = cue, .endTime = sec(3)})));
    // 1000 is the upper bound itself, so this shows that the bound is included, next to the 1001
    // refused above.
    dispatch(makeCommand(UpdateSubtitleCueCommand({.trackID = subtitles, .cueID = cue, .fontSize = 1000})));
    dispatch(makeCommand(StepForwardCommand({.frames = 3})));
}

// An effect's own values are held to the catalogue as values set one by one are: out of range, a name the effect
// does not have, a value of another kind than the parameter's, an effect id nobody knows.
TEST_F(RefusedCommandTest, EffectsAreGivenOnlyValuesTheyTake) {
    // Builds a command that adds an effect with its values, and optionally its keyframes, to clip
    // A. The command is returned and not run, so it can be handed to either helper, the one
    // expecting a refusal or the one expecting success.
    const auto add = [&](std::string pluginID, EffectParameterMap parameters,
                         std::optional<EffectKeyframeTracks> keyframes = std::nullopt) {
        return makeCommand(AddEffectCommand({.clipID = clipA,
                                             .pluginID = std::move(pluginID),
                                             .effectName = "Effect",
                                             .parameters = std::move(parameters),
                                             .keyframeTracks = std::move(keyframes)}));
    };
    const auto radius = [](double value) { return EffectParameterMap{{{"radius", ParameterValue::ofFloat(value)}}}; };
    // The message prints numbers with six significant digits: 1e6 needs a seventh digit and comes
    // out as 1e+06, while the 5e5 further down still fits and comes out as 500000.
    expectRefused("a blur of a million pixels", add("builtin.gaussianBlur", radius(1e6)),
                  "Parameter \"radius\" of Gaussian Blur must lie within 0...100, got 1e+06");
    // The name has a trailing space. Names are matched exactly, with no trimming, and the space is
    // repeated at the end of the message.
    expectRefused("a misspelled parameter",
                  add("builtin.gaussianBlur", EffectParameterMap{{{"radius ", ParameterValue::ofFloat(3)}}}),
                  "Effect Gaussian Blur has no parameter radius ");
    // The effect's plain radius of 3 is within range, so the refusal can only come from looking
    // into the keyframes too.
    EffectsEngine::KeyframeTrack far;
    far.addKeyframe({sec(1), ParameterValue::ofFloat(5e5), EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
    expectRefused("a keyframe of a million pixels",
                  add("builtin.gaussianBlur", radius(3), EffectKeyframeTracks{{{"radius", far}}}),
                  "Parameter \"radius\" of Gaussian Blur must lie within 0...100, got 500000");
    expectRefused("an unknown effect", add("builtin.gausianBlur", radius(3)), "Unknown effect: builtin.gausianBlur");

    // A value of another kind than the parameter's would be kept and saved, yet do nothing.
    const std::string notAColor = "Parameter \"radius\" of Gaussian Blur takes a float, not a color";
    // As a number, 3 would lie within 0...100; it is refused for being stored as an int where the
    // parameter takes a float.
    expectRefused("an int for the blur's radius",
                  add("builtin.gaussianBlur", EffectParameterMap{{{"radius", ParameterValue::ofInt(3)}}}),
                  "Parameter \"radius\" of Gaussian Blur takes a float, not an int");
    expectRefused("a colour set as the blur's radius",
                  makeCommand(SetEffectParameterCommand({.clipID = clipA,
                                                         .effectID = blur,
                                                         .parameterName = "radius",
                                                         .value = ParameterValue::ofColor(1, 0, 0, 1)})),
                  notAColor);
    expectRefused("a colour keyframed as the blur's radius",
                  makeCommand(AddKeyframeCommand({.clipID = clipA,
                                                  .effectID = blur,
                                                  .parameterName = "radius",
                                                  .time = sec(2),
                                                  .value = ParameterValue::ofColor(1, 0, 0, 1)})),
                  notAColor);
    // Four choices have the indices 0 to 3, so 7 points past the last one. Index 1 is accepted
    // below.
    expectRefused("a background that is not one of the choices",
                  add("builtin.removeBackground", EffectParameterMap{{{"backgroundMode", ParameterValue::ofInt(7)}}}),
                  "Parameter \"backgroundMode\" of Remove Background takes the index of one of its 4 choices, not 7");
    dispatch(add("builtin.removeBackground", EffectParameterMap{{{"backgroundMode", ParameterValue::ofInt(1)}}}));
    dispatch(add("builtin.gaussianBlur", radius(3)));
    // The catalogue check must not turn away this effect either, which carries a Core Image filter
    // name and not one with the "builtin." prefix.
    dispatch(add("CIColorControls", EffectParameterMap{{{"inputSaturation", ParameterValue::ofFloat(0.5)}}}));
}

// A project file is held to the same length as every edit: one whose timeline runs past 100 hours (written by
// hand, or by another program) is refused whole and the open work stays as it was. Effect values beyond their
// range in a file are brought within it.
TEST_F(RefusedCommandTest, ProjectFilesAreHeldToTheSameBounds) {
    TestSupport::TempDir folder;
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // 50 lies within 0...100, so the saved project is valid and holds a radius that can be
    // overwritten in the file later.
    dispatch(makeCommand(SetEffectParameterCommand(
        {.clipID = clipA, .effectID = blur, .parameterName = "radius", .value = ParameterValue::ofFloat(50)})));
    dispatch(makeCommand(SaveProjectCommand({.url = folder / "Fine"})));
    // A late clip stored past the model's checks, as a file from elsewhere could hold it: it starts half a second
    // before the 100 hours and ends half a second after them.
    const auto trackID = timeline.videoTracks().front()->id();
    // The start is 719999 halves of a second, 359999.5 s, and the clip lasts 1 s, so it ends at
    // 360000.5 s against a limit of 360000 s.
    timeline.storeClip(
        TimelineKit::ClipModel::create(Uuid::random(), asset, trackID, sec(2 * 100 * 3600 - 1, 2), sec(0), sec(1)));
    // Saving must succeed here even though the timeline is too long: the limit is under test when
    // the file is loaded.
    dispatch(makeCommand(SaveProjectCommand({.url = folder / "Long"})));
    // The late clip is the last on its track. Taking it out again leaves the open work with A and
    // B before the load is tried.
    timeline.requestClipDelete(timeline.clipsOnTrack(trackID).back()->id());

    const auto before = state();
    // The snapshot text does not list clips, so their number is compared separately.
    const auto clips = timeline.allClips().size();
    const auto refused = attempt(makeCommand(LoadProjectCommand({.url = folder / "Long"})));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.error().message(), "The project's timeline is longer than 100 hours");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(timeline.allClips().size(), clips);

    // The blur's radius, written beyond its range by hand, reads back at its maximum.
    const auto file = folder / "Fine" / "project.json";
    nlohmann::json project;
    // The stream is a temporary, closed at the end of this statement, so the file is no longer
    // open when it is rewritten below.
    std::ifstream(file) >> project;
    // Every stored value of a "radius" among effect parameters (keyframe times are left alone).
    std::function<void(nlohmann::json&)> raise = [&](nlohmann::json& node) {
        // Replaces any number found at any depth below the radius, so the test need not know how a
        // parameter value is laid out in the file. The function calls itself by name, which is why
        // it is a std::function and not a plain lambda.
        if (node.is_number()) node = 1000000.0;
        if (node.is_structured())
            for (auto& child : node) raise(child);
    };
    // Looks through the whole document for objects with a "radius" among their "parameters", and
    // goes on into the children after a match, so nested places are reached as well.
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& node) {
        if (node.is_object() && node.contains("parameters") && node["parameters"].contains("radius"))
            raise(node["parameters"]["radius"]);
        if (node.is_structured())
            for (auto& child : node) walk(child);
    };
    walk(project);
    // Proves that the walk found a radius to replace. Without this, a changed file layout would
    // leave the file as it was and the load would test nothing.
    ASSERT_NE(project.dump().find("1000000"), std::string::npos);
    // The temporary stream is flushed and closed at the end of this statement, before the load
    // reads the file.
    std::ofstream(file) << project.dump();
    // Loading succeeds this time: an effect value out of range is no reason to refuse a project,
    // unlike a timeline that is too long.
    dispatch(makeCommand(LoadProjectCommand({.url = folder / "Fine"})));
    // The stack is looked up by the id of clip A from before, so the load must also bring back the
    // clip's id.
    const auto& effects = engine->effectStacks().stack(clipA)->effects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.front()->parameters().get("radius"), ParameterValue::ofFloat(100));
    // Two clips of 10 s each: this project was saved before the late clip was stored.
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).duration(), sec(20));
}

}  // namespace
