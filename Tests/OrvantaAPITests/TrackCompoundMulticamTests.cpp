// The track facade against a real engine's timeline, and the compound and multicam facades: the commands
// they dispatch (caught by a refusing middleware) and, once the handlers are registered, what they do.
#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Facades/CompoundClipAPI.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/TrackAPI.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandMiddleware.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "EngineFixture.h"
#include "RefusingRecorder.h"
#include "TimelineKit/TimelineModel.h"
#include "Support/EngineReady.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using OrvantaAPITesting::RefusingRecorder;

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

// Tests set up tracks and clips straight on the engine's live timeline, act through a facade, and
// then compare the facade's answers with the timeline's own state. The nested-clip fixture adds
// helpers that drive a facade's task on the run loop until it has a result. Two of its tests put a
// recorder into the dispatcher before running a task, so the command itself can be inspected
// without being carried out. The last test instead waits for the handlers first, because it checks
// what the commands do to the timeline and its undo history.
class TrackFacadeTest : public OrvantaAPITesting::EngineTest {
protected:
    TimelineKit::TimelineModel& timeline() { return OrvantaAPI::liveTimeline(*engine); }
    OrvantaAPI::TrackAPI& tracks() { return engine->tracks(); }
    // Places one second of source, from 0 to 1 s, at the given start. The asset ID is random, so
    // it names no imported media. The result is dereferenced unchecked, so the timeline must
    // accept the request; callers keep their starts a second apart, which makes clips touch
    // without overlapping.
    Uuid addClip(const Uuid& track, Rational start) {
        return *timeline().requestAddClip(Uuid::random(), track, start, Rational(0, 1), Rational(1, 1));
    }
};

TEST_F(TrackFacadeTest, TrackInfoCountsTheClipsOnTheTrackNow) {
    const Uuid video = *timeline().requestTrackInsert(0, TrackType::video);
    const Uuid other = *timeline().requestTrackInsert(1, TrackType::video);
    const Uuid first = addClip(video, {0, 1});
    addClip(video, {1, 1});
    addClip(video, {2, 1});

    auto info = tracks().trackInfo(video);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->id, video);
    EXPECT_EQ(info->type, TrackType::video);
    EXPECT_EQ(info->clipCount, 3);
    EXPECT_FALSE(info->isMuted);

    // Moving one of the three clips away must show in the next trackInfo call: 3 becomes 2 here,
    // and the other track holds 1.
    ASSERT_TRUE(timeline().requestClipMove(first, other, {0, 1}));
    EXPECT_EQ(tracks().trackInfo(video)->clipCount, 2);
    EXPECT_EQ(tracks().allClipsOnTrack(other).size(), 1u);
    EXPECT_FALSE(tracks().trackInfo(Uuid::random()).has_value());
}

TEST_F(TrackFacadeTest, ASubtitleTrackIDIsUnknownToTheTrackFacade) {
    const Uuid subtitles = timeline().requestAddSubtitleTrack("English");
    // These setters give no result to check, so the proof that the ID was ignored is that the
    // subtitle track still exists under its old name.
    tracks().setTrackMuted(subtitles, true);
    tracks().setTrackLocked(subtitles, true);
    tracks().renameTrack(subtitles, "Renamed");
    EXPECT_FALSE(tracks().trackInfo(subtitles).has_value());
    ASSERT_EQ(timeline().subtitleTracks().size(), 1u);
    EXPECT_EQ(timeline().subtitleTracks().front()->name(), "English");
}

TEST_F(TrackFacadeTest, SettersChangeOnlyTheNamedTrackAndRecordNoUndo) {
    const Uuid video = *timeline().requestTrackInsert(0, TrackType::video);
    const Uuid audio = *timeline().requestTrackInsert(0, TrackType::audio);
    const Uuid clip = addClip(video, {0, 1});
    // Taken after the setup, because inserting tracks and adding the clip record steps of their
    // own; only the difference from here on counts.
    const auto steps = timeline().undoManager().undoStack().size();

    tracks().setTrackLocked(audio, true);
    tracks().setTrackMuted(audio, true);
    // An empty name is stored as given, not replaced by a default.
    tracks().renameTrack(audio, "");
    tracks().setClipEnabled(clip, false);
    // An ID that names no clip is passed over quietly, and the step count below covers this call
    // too.
    tracks().setClipEnabled(Uuid::random(), false);

    const auto info = *tracks().trackInfo(audio);
    EXPECT_EQ(info.type, TrackType::audio);
    EXPECT_TRUE(info.isLocked);
    EXPECT_TRUE(info.isMuted);
    EXPECT_EQ(info.name, "");
    // The setters were given the audio track's ID, so the video track must still be unlocked and
    // unmuted.
    EXPECT_FALSE(tracks().videoTracks().front()->isLocked());
    EXPECT_FALSE(tracks().videoTracks().front()->isMuted());
    EXPECT_FALSE(timeline().clip(clip)->isEnabled());
    EXPECT_EQ(timeline().undoManager().undoStack().size(), steps);
    EXPECT_EQ(engine->editing().undoDescription(), "Add Clip");  // the setters made no step
}

// The mixer's mute is the sound's: an audio track's mute, but a video track's mute of its sound, leaving the
// header's mute of its picture alone. Solo is the track's own on both kinds.
TEST_F(TrackFacadeTest, SoundMuteAndSoloReachTheTrackOfEitherKind) {
    const Uuid video = *timeline().requestTrackInsert(0, TrackType::video);
    const Uuid audio = *timeline().requestTrackInsert(0, TrackType::audio);
    const Uuid subtitles = timeline().requestAddSubtitleTrack("English");
    // These are references to the tracks, not copies, so the checks below see each setter's effect
    // without fetching the track again.
    const auto& picture = *timeline().videoTracks().front();
    const auto& sound = *timeline().audioTracks().front();
    const auto steps = timeline().undoManager().undoStack().size();

    tracks().setTrackSoundMuted(video, true);
    EXPECT_TRUE(picture.isSoundMuted());
    EXPECT_FALSE(picture.isMuted());
    tracks().setTrackSoundMuted(audio, true);
    EXPECT_TRUE(sound.isMuted());
    tracks().setTrackSolo(video, true);
    tracks().setTrackSolo(audio, true);
    EXPECT_TRUE(picture.isSolo());
    EXPECT_TRUE(sound.isSolo());

    // Switching off is tested on one track for each setting, so a setter that could only switch on
    // would fail.
    tracks().setTrackSoundMuted(video, false);
    tracks().setTrackSolo(audio, false);
    EXPECT_FALSE(picture.isSoundMuted());
    EXPECT_FALSE(sound.isSolo());
    // The subtitle ID exists on the timeline but belongs to neither kind of track, while the
    // random one exists nowhere; both must be ignored without an undo step.
    for (const auto& unknown : {subtitles, Uuid::random()}) {
        tracks().setTrackSoundMuted(unknown, true);
        tracks().setTrackSolo(unknown, true);
    }
    EXPECT_FALSE(timeline().subtitleTracks().front()->isMuted());
    EXPECT_EQ(timeline().undoManager().undoStack().size(), steps);
}

class NestedClipFacadeTest : public TrackFacadeTest {
protected:
    // The facade hands back a task, which is moved in here and finished on the fixture's run loop,
    // so a test can read the result on the next line.
    CommandBus::CommandResult run(Platform::Core::Task<CommandBus::CommandResult> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task));
    }
    // Gives a fixed text on success instead of asking a successful result for its error, so a
    // command that wrongly succeeds shows up as a plain text mismatch.
    std::string failureOf(Platform::Core::Task<CommandBus::CommandResult> task) {
        const auto result = run(std::move(task));
        return result.isFailure() ? result.error().message() : "no error";
    }
    bool waitForHandlers() { return TestSupport::waitForHandlers(loop, *engine); }
};

TEST_F(NestedClipFacadeTest, MulticamAnglesTravelAsParallelArraysInTheirOrder) {
    using TimelineKit::MulticamAngle;
    // Each angle has its own in and out points, for example 1/2 to 21/2 s for B, so a value taken
    // from the wrong angle or the wrong field would not match.
    const std::vector<MulticamAngle> angles = {
        MulticamAngle(Uuid::random(), "A", Uuid::random(), {0, 1}, {10, 1}),
        MulticamAngle(Uuid::random(), "B", Uuid::random(), {1, 2}, {21, 2}),
        MulticamAngle(Uuid::random(), "C", Uuid::random(), {1, 1}, {11, 1}),
    };
    const Uuid track = Uuid::random();
    auto recorder = std::make_shared<RefusingRecorder>();
    // The recorder has to be in place before the command is dispatched; its refusal is also why
    // the result below is a failure.
    engine->dispatcher().addMiddleware(recorder);

    EXPECT_TRUE(run(engine->multicam().createMulticamClip(angles, track, {3, 1}, {8, 1})).isFailure());
    ASSERT_EQ(recorder->seen.size(), 1u);
    // A cast to a reference throws if another command type was dispatched, which fails the test.
    // The reference points at the recorded command, so it must not be used after the list is
    // cleared.
    const auto& command = dynamic_cast<const OrvantaAPI::CreateMulticamClipCommand&>(*recorder->seen.front());
    EXPECT_EQ(command.typeIdentifier(), "timeline.createMulticamClip");
    ASSERT_EQ(command->angleIDs.size(), 3u);
    ASSERT_EQ(command->angleNames.size(), 3u);
    ASSERT_EQ(command->angleSourceAssetIDs.size(), 3u);
    ASSERT_EQ(command->angleSourceIns.size(), 3u);
    ASSERT_EQ(command->angleSourceOuts.size(), 3u);
    // Index 1 is read from all five arrays, since together they must describe the same angle.
    const auto& b = angles[1];
    EXPECT_EQ(command->angleIDs[1], b.id);
    EXPECT_EQ(command->angleNames[1], "B");
    EXPECT_EQ(command->angleSourceAssetIDs[1], b.sourceAssetID);
    EXPECT_EQ(command->angleSourceIns[1], b.sourceIn);
    EXPECT_EQ(command->angleSourceOuts[1], b.sourceOut);
    EXPECT_EQ(command->trackID, track);
    EXPECT_EQ(command->position, Rational(3, 1));
    EXPECT_EQ(command->duration, Rational(8, 1));

    recorder->seen.clear();
    // The facade still dispatches a command for an empty list of angles. Refusing it is left to
    // the handler, as the last test shows.
    run(engine->multicam().createMulticamClip({}, track, {0, 1}, {1, 1}));
    ASSERT_EQ(recorder->seen.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const OrvantaAPI::CreateMulticamClipCommand&>(*recorder->seen.front())->angleIDs.empty());
}

TEST_F(NestedClipFacadeTest, CompoundAndSwitchCommandsCarryTheirArguments) {
    auto recorder = std::make_shared<RefusingRecorder>();
    engine->dispatcher().addMiddleware(recorder);
    const Uuid a = Uuid::random(), b = Uuid::random();
    run(engine->compoundClips().createCompoundClip({a, b}));
    run(engine->compoundClips().flattenCompoundClip(a));
    run(engine->multicam().switchAngle(b, 2, Rational(5, 1)));
    run(engine->multicam().switchAngle(b, 1));
    // Commands are recorded in dispatch order even though each is refused, so the indexes below
    // follow the four calls above.
    ASSERT_EQ(recorder->seen.size(), 4u);

    const auto& create = dynamic_cast<const OrvantaAPI::CreateCompoundClipCommand&>(*recorder->seen[0]);
    // The clips travel as a set, so their order carries no meaning and is not compared.
    EXPECT_EQ(create->clipIDs, (std::set<Uuid>{a, b}));
    EXPECT_EQ(dynamic_cast<const OrvantaAPI::FlattenCompoundClipCommand&>(*recorder->seen[1])->compoundClipID, a);
    const auto& atTime = dynamic_cast<const OrvantaAPI::SwitchAngleCommand&>(*recorder->seen[2]);
    EXPECT_EQ(atTime->clipID, b);
    EXPECT_EQ(atTime->angleIndex, 2);
    EXPECT_EQ(atTime->atTime, Rational(5, 1));
    // Leaving out the time keeps the field empty rather than zero, so it stays distinct from a
    // switch at the very start.
    EXPECT_FALSE(dynamic_cast<const OrvantaAPI::SwitchAngleCommand&>(*recorder->seen[3])->atTime.has_value());
}

TEST_F(NestedClipFacadeTest, CompoundAndMulticamClipsThroughTheirHandlers) {
    ASSERT_TRUE(waitForHandlers());
    const Uuid video = *timeline().requestTrackInsert(0, TrackType::video);
    const Uuid a = addClip(video, {0, 1});
    const Uuid b = addClip(video, {1, 1});

    EXPECT_EQ(failureOf(engine->compoundClips().createCompoundClip({})), "No clips specified for compound clip");
    const auto clipsBefore = timeline().allClips().size();
    const bool couldUndo = engine->dispatcher().canUndo();
    ASSERT_FALSE(run(engine->compoundClips().createCompoundClip({a, b})).isFailure());
    EXPECT_EQ(engine->dispatcher().canUndo(), couldUndo);  // no dispatcher entry: the timeline records its undo
    ASSERT_EQ(engine->compoundClips().compoundClips().size(), 1u);
    EXPECT_LT(timeline().allClips().size(), clipsBefore);
    Uuid standIn;
    for (const auto& [id, clip] : timeline().allClips())
        if (engine->compoundClips().isCompoundClip(id)) standIn = id;
    ASSERT_TRUE(engine->compoundClips().nestedTimeline(standIn) != nullptr);
    EXPECT_EQ(failureOf(engine->compoundClips().flattenCompoundClip(standIn)),
              "Compound clip not found: " + standIn.string());
    // The one undo history still undoes the creation (a timeline step).
    EXPECT_EQ(engine->editing().undoDescription(), "Create Compound Clip");
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, engine->editing().undo()));
    EXPECT_TRUE(engine->compoundClips().compoundClips().empty());

    using TimelineKit::MulticamAngle;
    // Angles of imported media (the files need not exist for the command).
    const Uuid mediaA = Uuid::random(), mediaB = Uuid::random();
    engine->registerImportedAssets({{.id = mediaA, .url = "/nonexistent/a.mp4", .name = "a"},
                                    {.id = mediaB, .url = "/nonexistent/b.mp4", .name = "b"}});
    const std::vector<MulticamAngle> angles = {MulticamAngle(Uuid::random(), "A", mediaA, {0, 1}, {10, 1}),
                                               MulticamAngle(Uuid::random(), "B", mediaB, {0, 1}, {10, 1})};
    // The duration is zero here as well, yet the message is about the angles: that check comes
    // before the one on the duration, which the next call reaches by supplying angles.
    EXPECT_EQ(failureOf(engine->multicam().createMulticamClip({}, video, {0, 1}, {0, 1})),
              "No angles specified for multicam clip");
    EXPECT_EQ(failureOf(engine->multicam().createMulticamClip(angles, video, {20, 1}, {0, 1})),
              "Duration must be positive");
    ASSERT_FALSE(run(engine->multicam().createMulticamClip(angles, video, {20, 1}, {5, 1})).isFailure());
    // The clip covers 20 to 25 s, so 21 s lies inside it and well away from the two plain clips in
    // the first two seconds.
    const auto multicamClip = timeline().clipAt({21, 1}, video);
    ASSERT_TRUE(multicamClip != nullptr);
    EXPECT_TRUE(engine->multicam().isMulticamClip(multicamClip->id()));
    // After the undo, b is an ordinary clip again, while the random ID names nothing; both must
    // answer no.
    EXPECT_FALSE(engine->multicam().isMulticamClip(b));
    EXPECT_FALSE(engine->multicam().isMulticamClip(Uuid::random()));
    EXPECT_TRUE(engine->compoundClips().nestedTimeline(b) == nullptr);

    // Angle indexes count from 0, so with two angles 1 is the last valid index and 5 is refused
    // with the actual count.
    ASSERT_FALSE(run(engine->multicam().switchAngle(multicamClip->id(), 1)).isFailure());
    EXPECT_EQ(engine->multicam().multicamModel(multicamClip->id())->activeAngleIndex(), 1);
    EXPECT_EQ(failureOf(engine->multicam().switchAngle(multicamClip->id(), 5)),
              "The multicam clip has no angle 5 (it has 2)");
}

}  // namespace
