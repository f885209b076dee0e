// What is saved and reopened is what the user made: a project saved, loaded into a fresh engine and saved
// again gives the same file, with transitions, subtitles, track mix settings (a video track's for the sound
// of its clips too), audio effect chains and Bézier keyframes all back in the live models.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "ProjectModel/Project.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"
#include "AudioEngine/AudioMixer.h"
#include "Support/EngineReady.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using EffectsEngine::KeyframeTrack;
using Platform::Core::Uuid;

std::string fileText(const fs::path& path) { return TestSupport::readFile(path); }

class StoredWorkRoundTrip : public OrvantaAPITesting::FacadeTest {
protected:
    // The ids of what makeWork() created. They are stored with the project, so a test can use them
    // to find the same objects in another engine after a load.
    struct Made {
        Uuid video, audio, subtitles, clipA, clipB, transition, audioEffect, videoSoundEffect;
    };

    // Fills the given engine with one or more of each stored part. The values mostly differ from
    // the defaults, for example a track volume of 0.5 where the default is 1.0, so that a setting
    // dropped by the save shows up as a wrong value after the load.
    Made makeWork(OrvantaAPI::OrvantaEngine& target) {
        auto& timeline = OrvantaAPI::liveTimeline(target);
        Made made{};
        made.video = *timeline.requestTrackInsert(0, TrackType::video);
        made.audio = *timeline.requestTrackInsert(0, TrackType::audio);
        made.clipA = *timeline.requestAddClip(Uuid::random(), made.video, {0, 1}, {0, 1}, {2, 1});
        // This clip starts where clipA ends, at 2 s, which gives the transition below an edge to
        // sit on. Its source in is 1 s, so it differs from its start on the timeline.
        made.clipB = *timeline.requestAddClip(Uuid::random(), made.video, {2, 1}, {1, 1}, {3, 1});
        auto& mix = *timeline.audioTracks().front();
        mix.setVolume(0.5);
        mix.setPan(-0.25);
        mix.setSolo(true);
        // V1's fader at −16 dB, panned, its sound muted; the header's mute of its picture stays off.
        auto& pictureTrack = *timeline.videoTracks().front();
        // The facade takes a linear gain: -16 dB is 10 to the power -0.8, about 0.158. The test
        // reads it back from the track model's volume().
        target.audio().setVolume(static_cast<float>(std::pow(10.0, -16.0 / 20.0)), made.video);
        target.audio().setPan(0.4f, made.video);
        pictureTrack.setSoundMuted(true);

        made.subtitles = timeline.requestAddSubtitleTrack("English");
        // Only the position is changed. The default style has a background colour, which the test
        // also expects back.
        auto style = TimelineKit::SubtitleStyle::defaultStyle();
        style.position = TimelineKit::SubtitlePosition::top;
        timeline.requestAddSubtitleCue(made.subtitles, "Hello\nthere", {1, 2}, {3, 1}, style);

        auto effect = std::make_shared<EffectsEngine::EffectInstance>(Uuid::random(), "opacity", "Opacity",
                                                                      CoreMediaPlus::ParameterValues::Map{});
        KeyframeTrack track;
        // The handles are deliberately uneven. A file that kept only the word "bezier" would come
        // back as a plain ease in and out, as the last test in this file shows, and the comparison
        // would fail.
        track.addKeyframe(
            {{0, 1}, ParameterValue::ofFloat(0.0), KeyframeTrack::Keyframe::Bezier{{0.9, 0.1}, {0.2, 0.7}}});
        track.addKeyframe({{2, 1}, ParameterValue::ofFloat(1.0), KeyframeTrack::Keyframe::Linear{}});
        effect->setKeyframeTracks({{"opacity", track}});
        target.effectStacks().stack(made.clipA)->append(effect);

        made.transition = Uuid::random();
        // A wipe carries a direction as well as its kind, so the stored type has to keep both
        // parts to compare equal.
        target.transitionStore().add(EffectsEngine::TransitionInstance(
            made.transition, EffectsEngine::TransitionType::wipe(EffectsEngine::TransitionDirection::up), {1, 2},
            made.clipA, made.clipB));

        made.audioEffect = target.audioEffects().addEffect(made.audio, "Warmth", AudioEngine::AudioEffectType::eq());
        (void)target.audioEffects().setEffectParameter(made.audio, made.audioEffect, "gain", 0.3f);
        // A new effect starts enabled, so one toggle leaves it off. The test then checks that a
        // disabled effect is kept in the chain and stays disabled.
        target.audioEffects().toggleEffect(made.audio, made.audioEffect);
        // A second chain, this time on the video track, for the sound of that track's clips. It is
        // restored and checked separately from the audio track's chain.
        made.videoSoundEffect = target.audioEffects().addEffect(made.video, "Air", AudioEngine::AudioEffectType::eq());
        return made;
    }
};

// Two kinds of check work together. Comparing the files finds whatever the load loses or alters,
// but it cannot see something the first save already left out, since both files would lack it. The
// checks on the fresh engine's models against makeWork()'s values cover that case.
TEST_F(StoredWorkRoundTrip, SaveLoadSaveGivesTheSameFileAndTheSameWork) {
    const TestSupport::TempDir folder;
    const Made made = makeWork(*engine);
    run(engine->projectAPI().save(folder.path() / "first"));

    auto fresh = makeEngine("Other");
    // The load is sent only once the new engine's handlers are ready; if the wait fails, the test
    // stops here.
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *fresh));
    run(fresh->projectAPI().load(folder.path() / "first"));
    run(fresh->projectAPI().save(folder.path() / "second"));
    // The files are compared as text, so a new id, a changed time or a different order of entries
    // fails just as a lost value does.
    EXPECT_EQ(fileText(folder.path() / "second" / "project.json"), fileText(folder.path() / "first" / "project.json"));

    const auto& timeline = OrvantaAPI::liveTimeline(*fresh);
    ASSERT_EQ(timeline.audioTracks().size(), 1u);
    const auto& mix = *timeline.audioTracks().front();
    // 0.5 and -0.25 have exact binary forms, so these values can be compared without a tolerance.
    EXPECT_EQ(mix.volume(), 0.5);
    EXPECT_EQ(mix.pan(), -0.25);
    EXPECT_TRUE(mix.isSolo());
    ASSERT_EQ(timeline.videoTracks().size(), 1u);
    const auto& pictureTrack = *timeline.videoTracks().front();
    // The gain was rounded to a float on its way in, so turning it back into decibels gives -16
    // only approximately.
    EXPECT_NEAR(20.0 * std::log10(pictureTrack.volume()), -16.0, 1e-4) << "V1's fader comes back at -16 dB";
    EXPECT_FLOAT_EQ(static_cast<float>(pictureTrack.pan()), 0.4f);
    // The mute of the track's sound and the mute of its picture are two separate flags. Expecting
    // one on and the other off catches a load that mixes them up.
    EXPECT_TRUE(pictureTrack.isSoundMuted());
    EXPECT_FALSE(pictureTrack.isMuted());
    const auto videoChain = fresh->audio().effectChain(made.video);
    ASSERT_TRUE(videoChain) << "V1's chain is handed to the mixer";
    ASSERT_EQ(videoChain->effects().size(), 1u);
    EXPECT_EQ(videoChain->effects()[0]->id(), made.videoSoundEffect);
    // The track's own volume is still about 0.158 here while the mixer's node is at 0. The mute
    // therefore acts in the mixer and does not overwrite the fader value, which is needed when the
    // sound is switched on again.
    EXPECT_FLOAT_EQ(fresh->audioMixer().playerNode(made.video)->volume(), 0.0f) << "its sound stays muted in the mixer";

    ASSERT_EQ(timeline.subtitleTracks().size(), 1u);
    const auto& cues = timeline.subtitleTracks().front()->cues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].text, "Hello\nthere");
    EXPECT_EQ(cues[0].startTime, Rational(1, 2));
    EXPECT_EQ(cues[0].style.position, TimelineKit::SubtitlePosition::top);
    EXPECT_TRUE(cues[0].style.backgroundColor);

    const auto transition = fresh->transitionStore().transition(made.transition);
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type(), EffectsEngine::TransitionType::wipe(EffectsEngine::TransitionDirection::up));
    EXPECT_EQ(transition->clipAID(), made.clipA);
    EXPECT_EQ(transition->clipBID(), made.clipB);

    const auto chain = fresh->audio().effectChain(made.audio);
    ASSERT_TRUE(chain) << "the chain is handed to the mixer";
    ASSERT_EQ(chain->effects().size(), 1u);
    EXPECT_EQ(chain->effects()[0]->id(), made.audioEffect);
    EXPECT_FALSE(chain->effects()[0]->isEnabled());
    // An exact comparison: the float has to come through the text of the file unchanged.
    EXPECT_EQ(chain->effects()[0]->parameter("gain", 0), 0.3f);

    const auto stack = fresh->effectStacks().existingStack(made.clipA);
    ASSERT_TRUE(stack && stack->effects().size() == 1u);
    const auto& keyframes = stack->effects()[0]->keyframeTracks().at("opacity").keyframes;
    ASSERT_EQ(keyframes.size(), 2u);
    // The interpolation value holds both the kind and its handles, so this one comparison checks
    // that the segment is still Bézier and that its four handle numbers are the same.
    EXPECT_EQ(keyframes[0].interpolation,
              (KeyframeTrack::Keyframe::InterpolationType{KeyframeTrack::Keyframe::Bezier{{0.9, 0.1}, {0.2, 0.7}}}));

    // The engine is destroyed first and the loop drained after it, so whatever the teardown leaves
    // on the loop runs before the test ends.
    fresh.reset();
    loop.runUntilIdle();
}

// Clips packed into a compound clip, and a multicam's angles and switches, are saved with the placeholders that
// show them: reopened, the placeholders show the same clips and angles, and a second save writes the same file.
TEST_F(StoredWorkRoundTrip, CompoundAndMulticamClipsKeepWhatTheyShow) {
    const TestSupport::TempDir folder;
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const Uuid video = *timeline.requestTrackInsert(0, TrackType::video);
    const Uuid media = Uuid::random();
    // Both clips use the same media, so only their times tell them apart. clipB starts at 2 s but
    // reads its source from 4 s, which shows up a start and a source in that were swapped or lost.
    const Uuid clipA = *timeline.requestAddClip(media, video, {0, 1}, {0, 1}, {2, 1});
    const Uuid clipB = *timeline.requestAddClip(media, video, {2, 1}, {4, 1}, {5, 1});
    ASSERT_TRUE(timeline.requestCreateCompoundClip({clipA, clipB}));
    // The placeholder has an id of its own, found here by its position. It stands where the packed
    // clips stood, from 0 s.
    const Uuid compound = timeline.clipAt({0, 1}, video)->id();
    // The call returns the id of the angle table, not of the clip on the track. That clip is
    // looked up at 5 s instead, and its sourceAssetID() is what links it to the table.
    const Uuid angleTable = *timeline.requestCreateMulticamClip(
        {{Uuid::random(), "Wide", media, {0, 1}, {3, 1}}, {Uuid::random(), "Close", media, {1, 1}, {4, 1}}}, video,
        {5, 1}, {3, 1});
    const Uuid multicam = timeline.clipAt({5, 1}, video)->id();
    ASSERT_EQ(timeline.clip(multicam)->sourceAssetID(), angleTable);
    // The switch time is on the timeline: angle 0 shows from 5 s and angle 1 from 6 s. The checks
    // at 5 s and 7 s lie on either side of it.
    ASSERT_TRUE(timeline.requestSwitchAngle(multicam, 1, Rational(6, 1)));
    run(engine->projectAPI().save(folder.path() / "first"));

    auto fresh = makeEngine("Other");
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *fresh));
    run(fresh->projectAPI().load(folder.path() / "first"));
    const auto& reopened = OrvantaAPI::liveTimeline(*fresh);
    ASSERT_TRUE(reopened.isCompoundClip(compound));
    // Follows the same link a placeholder uses, from its source asset id to the stored compound
    // clip. If the id no longer matched an entry, at() would throw and fail the test.
    const auto& nested = *reopened.compoundClips().at(reopened.clip(compound)->sourceAssetID())->nestedTimeline();
    std::vector<std::pair<Rational, Rational>> packed;
    for (const auto& clip : nested.clipsOnTrack(nested.videoTracks()[0]->id()))
        packed.emplace_back(clip->startTime(), clip->sourceIn());
    // Each pair is a start in the nested timeline and a source in: 0 s and 0 s for clipA, 2 s and
    // 4 s for clipB.
    EXPECT_EQ(packed, (std::vector<std::pair<Rational, Rational>>{{{0, 1}, {0, 1}}, {{2, 1}, {4, 1}}}));
    ASSERT_TRUE(reopened.isMulticamClip(multicam));
    const auto& angles = *reopened.multicamClips().at(reopened.clip(multicam)->sourceAssetID());
    ASSERT_EQ(angles.angles().size(), 2u);
    EXPECT_EQ(angles.angleIndex({5, 1}), 0);
    EXPECT_EQ(angles.angleIndex({7, 1}), 1);

    run(fresh->projectAPI().save(folder.path() / "second"));
    EXPECT_EQ(fileText(folder.path() / "second" / "project.json"), fileText(folder.path() / "first" / "project.json"));
    fresh.reset();
    loop.runUntilIdle();
}

// A project file written before the stored parts existed (none of their keys) still loads.
TEST_F(StoredWorkRoundTrip, AProjectFileWithoutTheStoredPartsLoads) {
    const TestSupport::TempDir folder;
    fs::create_directories(folder.path() / "old");
    // The tracks carry no volume or pan, there are no transitions, subtitles or audio effects, and
    // the first keyframe says "bezier" without any handles. Times are pairs of numerator and
    // denominator, so a sourceOut of [2, 1] is 2 s.
    TestSupport::writeFile(folder.path() / "old" / "project.json", R"({
      "bin": {"items": [], "name": "Media", "subfolders": []}, "createdAt": "2025-03-14T09:26:53Z",
      "id": "0A1B2C3D-0000-4000-8000-00000000AAAA",
      "metadata": {"author": "", "customFields": {}, "description": "", "tags": []},
      "modifiedAt": "2025-03-14T09:26:53Z", "name": "Old",
      "sequences": [{"id": "0A1B2C3D-0000-4000-8000-00000000BBBB", "markers": [], "name": "Sequence 1", "tracks": [
        {"clips": [{"effects": [{"effectID": "opacity", "id": "0A1B2C3D-0000-4000-8000-00000000CCCC", "isEnabled": true,
           "keyframes": {"opacity": [{"interpolation": "bezier", "time": [0, 1], "value": {"float": {"_0": 0.0}}},
                                     {"interpolation": "linear", "time": [1, 1], "value": {"float": {"_0": 1.0}}}]},
           "name": "Opacity", "parameters": {}}],
          "id": "0A1B2C3D-0000-4000-8000-00000000DDDD", "isEnabled": true, "opacity": 1.0, "position": [0, 0],
          "rotation": 0.0, "scale": [1, 1], "sourceAssetID": "0A1B2C3D-0000-4000-8000-00000000EEEE",
          "sourceIn": [0, 1], "sourceOut": [2, 1], "speed": [1, 1], "startTime": [0, 1], "volume": 1.0}],
         "id": "0A1B2C3D-0000-4000-8000-00000000FFFF", "isLocked": false, "isMuted": false, "name": "V1",
         "trackType": "video"},
        {"clips": [], "id": "0A1B2C3D-0000-4000-8000-000000001111", "isLocked": false, "isMuted": true, "name": "A1",
         "trackType": "audio"}]}],
      "settings": {"audioParams": {"bitDepth": 32, "channelCount": 2, "sampleRate": 48000}, "frameRate": [25, 1],
                   "videoParams": {"colorSpace": "rec709", "height": 1080, "pixelFormat": "bgra8Unorm", "width": 1920}},
      "version": 1})");
    run(engine->projectAPI().load(folder.path() / "old"));

    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).allClips().size(), 1u);
    EXPECT_TRUE(engine->transitionStore().ids().empty());
    ASSERT_EQ(OrvantaAPI::liveTimeline(*engine).audioTracks().size(), 1u);
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).audioTracks().front()->volume(), 1.0)
        << "mix settings take their defaults";
    // Effect stacks are found by the id of their clip, so this is the clip's id from the JSON and
    // not that of the effect or the source asset.
    const auto stack = engine->effectStacks().existingStack(*Uuid::parse("0A1B2C3D-0000-4000-8000-00000000DDDD"));
    ASSERT_TRUE(stack && stack->effects().size() == 1u);
    const auto& first = stack->effects()[0]->keyframeTracks().at("opacity").keyframes.front();
    EXPECT_EQ(first.interpolation, KeyframeTrack::Keyframe::InterpolationType{KeyframeTrack::easeInOut.bezier()})
        << "a Bézier keyframe without handles eases in and out";
    EXPECT_EQ(engine->project().settings.frameRate, Rational(25, 1));
}

}  // namespace
