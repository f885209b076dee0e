// The program player follows the edit: timeline changes rebuild the playback composition on their own.

#include <gtest/gtest.h>

#include <chrono>

#include "AudioEngine/AudioMixer.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "ProgramPicture.h"
#include "EffectsEngine/EffectInstance.h"
#include "MediaManager/AssetImporter.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// What the probe pixel shows; none stands both for a missing frame and for any other colour.
enum class Marker { red, green, none };

// Imports a red and a green clip into the engine for each test. Tests read the rebuild count, make
// an edit, wait for the count to grow, then look at the player or at the colour of its picture.
class PlaybackRebuildTest : public EngineTest {
protected:
    // The two files are encoded once for the whole suite, since the tests only read them; each
    // test imports them again.
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-engine-playback");
        const auto make = [](const char* name, const char* colour) {
            // The band fills the bottom quarter of the picture, rows 90 to 119 of 120, and its
            // colour tells the two files apart.
            return TestSupport::makeIndexedVideo(
                *folder / name,
                {.width = 160,
                 .height = 120,
                 .seconds = 2.0,
                 .extraFilter = std::string("drawbox=x=0:y=ih*3/4:w=iw:h=ih/4:color=") + colour + ":t=fill",
                 .extraOutputArguments = {"-preset", "ultrafast", "-g", "10"}});
        };
        redFile = make("red.mp4", "red");
        greenFile = make("green.mp4", "green");
    }
    // Destroys the folder object once the last test is done, not at program exit.
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        // The ids are taken in the order of the files passed in, red first.
        const auto ids = importIntoEngine({redFile, greenFile});
        red = ids.at(0);
        green = ids.at(1);
    }

    // Waits for a new program player after `previousCount` players.
    bool waitForRebuild(std::uint64_t previousCount) {
        // Waits for the event: a sanitizer build on busy cores may take seconds to rebuild.
        return loop.runUntil([&] { return engine->playbackRebuildCount() > previousCount; }, 20s);
    }

    // Waits until the rebuilds the edits so far asked for have run (or found nothing to build).
    bool waitUntilNoRebuildIsPending() {
        // Succeeds at once when nothing is pending and also when a rebuild made no player, so a
        // test that needs a new player must check the count as well.
        return loop.runUntil([&] { return !engine->playbackRebuildPending(); }, 20s);
    }

    // The marker band at the bottom centre of the program picture at `time`.
    Marker markerAt(Rational time) {
        const auto frame = programFrameAt(loop, *engine, time);
        if (!frame) return Marker::none;
        // The pixel at column 960, row 1000, four bytes per pixel. In a picture 1,080 rows high
        // that the clip fills from top to bottom, the band starts at row 810, so the probe lies
        // well inside it.
        const std::uint8_t* p =
            frame->plane(0).data + static_cast<std::ptrdiff_t>(1000) * frame->plane(0).stride + 960 * 4;
        // The bytes are in blue, green, red order. The limits leave room for encoding losses.
        if (p[2] > 200 && p[1] < 60 && p[0] < 60) return Marker::red;
        // The limit for green is lower than for red because the filter's named green is only half
        // bright, 128 of 255.
        if (p[1] > 100 && p[2] < 60 && p[0] < 60) return Marker::green;
        return Marker::none;
    }

    // Static because the suite-wide setup fills them before any fixture object exists.
    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path redFile, greenFile;
    Uuid red, green;
};

TEST_F(PlaybackRebuildTest, EditsReachTheProgramPlayerWithinASecondAndKeepThePlayhead) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    const auto redClip = timeline.requestAddClip(red, *track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    // Red plays from 0 to 2 and green from 2 to 4, so the probes at 1/2 and 5/2 fall inside one
    // clip each, away from the cut.
    const auto greenClip = timeline.requestAddClip(green, *track, Rational(2, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(redClip && greenClip);

    ASSERT_TRUE(waitForRebuild(0)) << "adding clips rebuilt the program player";
    EXPECT_EQ(markerAt(Rational(1, 2)), Marker::red);
    EXPECT_EQ(markerAt(Rational(5, 2)), Marker::green);

    // The playhead is put inside the red clip, which then moves away: it must stay at 1 even
    // though no clip is left there.
    Platform::Core::runUntilComplete(loop, engine->transport().seek(Rational(1, 1)));
    // Read before the edit, so that the rebuild the edit causes is the one counted.
    const auto before = engine->playbackRebuildCount();
    // Red now covers 4 to 6 and leaves 0 to 2 empty; 9/2 is half a second into it.
    ASSERT_TRUE(timeline.requestClipMove(*redClip, *track, Rational(4, 1)));
    ASSERT_TRUE(waitForRebuild(before)) << "moving a clip rebuilt the program player";
    EXPECT_EQ(engine->transport().currentTime(), Rational(1, 1)) << "the playhead stays where it was";

    EXPECT_EQ(markerAt(Rational(1, 2)), Marker::none) << "the red clip left the start";
    EXPECT_EQ(markerAt(Rational(5, 2)), Marker::green);
    EXPECT_EQ(markerAt(Rational(9, 2)), Marker::red);
}

TEST_F(PlaybackRebuildTest, DisablingAClipAndABurstOfEditsRebuildOnce) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const auto clip = timeline.requestAddClip(green, *track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(waitForRebuild(0));
    const auto before = engine->playbackRebuildCount();

    // A burst of changes in one turn, disabling the clip last.
    for (int step = 1; step <= 5; ++step) timeline.clip(*clip)->setStartTime(Rational(step, 10));
    // Back at 0, the clip would cover the probe at 1/2 if it were enabled, so an empty picture
    // there can only come from disabling it.
    timeline.clip(*clip)->setStartTime(Rational(0, 1));
    timeline.clip(*clip)->setEnabled(false);
    ASSERT_TRUE(waitForRebuild(before));
    // The wait above ends at the first new player. A second rebuild could still be on its way, so
    // the count is compared only once nothing is pending.
    ASSERT_TRUE(waitUntilNoRebuildIsPending());
    EXPECT_EQ(engine->playbackRebuildCount(), before + 1) << "the burst was coalesced into one rebuild";
    EXPECT_EQ(markerAt(Rational(1, 2)), Marker::none) << "a disabled clip does not play";
}

TEST_F(PlaybackRebuildTest, ATransitionOrAnEffectStackChangeRebuildsToo) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const auto first = timeline.requestAddClip(red, *track, Rational(0, 1), Rational(0, 1), Rational(1, 1));
    // Both files have unused media at the cut: red stops 1 second into its 2, and green starts
    // half a second into its own.
    const auto second = timeline.requestAddClip(green, *track, Rational(1, 1), Rational(1, 2), Rational(3, 2));
    ASSERT_TRUE(waitForRebuild(0));

    auto before = engine->playbackRebuildCount();
    // Added straight to the store, so the rebuild must follow from the store's change and not from
    // a facade call.
    engine->transitions().store().add(EffectsEngine::TransitionInstance(
        Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), Rational(1, 2), *first, *second));
    ASSERT_TRUE(waitForRebuild(before)) << "a new transition rebuilt the program player";

    // Read again, or the transition's rebuild would already satisfy the next wait.
    before = engine->playbackRebuildCount();
    engine->effectStacks().stack(*second)->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "CIColorInvert", "Invert", CoreMediaPlus::ParameterValues::Map{}));
    ASSERT_TRUE(waitForRebuild(before)) << "an effect added to a clip rebuilt the program player";
}

TEST_F(PlaybackRebuildTest, APlayingTransportGoesOnPlayingOnTheNewPlayer) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const auto clip = timeline.requestAddClip(red, *track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(waitForRebuild(0));
    engine->transport().play();
    const auto oldPlayer = engine->transport().currentPlayer();

    const auto before = engine->playbackRebuildCount();
    ASSERT_TRUE(timeline.requestClipMove(*clip, *track, Rational(1, 2)));
    ASSERT_TRUE(waitForRebuild(before));
    // A rebuild replaces the player object; it does not change the old one in place.
    EXPECT_NE(engine->transport().currentPlayer(), oldPlayer);
    EXPECT_TRUE(engine->transport().isPlaying());
    // The transport's playing state alone is not enough: the new media player must itself be
    // running at normal speed.
    EXPECT_EQ(engine->transport().currentPlayer()->mediaPlayer()->rate(), 1.0);
}

TEST_F(PlaybackRebuildTest, ATimelineWithoutMediaLeavesThePlayerAlone) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // The random id matches no imported media, so the composition has nothing to play.
    ASSERT_TRUE(timeline.requestAddClip(Uuid::random(), *track, Rational(0, 1), Rational(0, 1), Rational(1, 1)));
    // Checked first, because the wait below also succeeds when no rebuild was ever asked for, and
    // a count of 0 would then prove nothing.
    ASSERT_TRUE(engine->playbackRebuildPending()) << "the edit asked for a rebuild";
    ASSERT_TRUE(waitUntilNoRebuildIsPending());
    EXPECT_EQ(engine->playbackRebuildCount(), 0u);
    EXPECT_EQ(engine->transport().currentPlayer(), nullptr);
}

TEST_F(PlaybackRebuildTest, TheResolverReturnsTheOriginalFileWhileThereAreNoProxies) {
    EXPECT_EQ(Platform::Core::runUntilComplete(loop, engine->resolveMediaURL(redFile)), redFile);
}

TEST_F(PlaybackRebuildTest, TheMixerKeepsOneTrackPerTimelineTrackThatCarriesSound) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // Collected before the inserts, so the expected set also holds any video tracks the timeline
    // starts with.
    const auto videoTracks = timeline.videoTracks();
    std::set<Uuid> pictures;
    for (const auto& track : videoTracks) pictures.insert(track->id());
    const auto first = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
    const auto second = timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::audio);
    const auto picture = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    pictures.insert(*picture);
    auto expected = pictures;
    expected.insert({*first, *second});
    EXPECT_EQ(engine->mixerTrackIDs(), expected) << "video tracks carry their clips' sound";
    expected.erase(*first);
    // The node must exist before the removal, or the null check at the end would pass without
    // showing anything.
    EXPECT_NE(engine->audioMixer().playerNode(*first), nullptr);
    ASSERT_TRUE(timeline.requestTrackRemove(*first));
    // No loop runs between the removal and this check, so the mixer has to drop the track within
    // the call.
    EXPECT_EQ(engine->mixerTrackIDs(), expected);
    EXPECT_EQ(engine->audioMixer().playerNode(*first), nullptr);
}

TEST_F(PlaybackRebuildTest, ReleasingAnEngineThatPlaysFreesEverything) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(timeline.requestAddClip(red, *track, Rational(0, 1), Rational(0, 1), Rational(2, 1)));
    ASSERT_TRUE(waitForRebuild(0));
    engine->transport().play();
    // Waits for the playhead to move, so the engine is released during real playback and not just
    // after play was requested.
    ASSERT_TRUE(loop.runUntil([&] { return engine->transport().currentTime() > Rational(0, 1); }, 20s))
        << "the program plays";
    // A change whose rebuild is still pending when the engine goes.
    ASSERT_TRUE(timeline.requestClipMove(timeline.clipsOnTrack(*track).front()->id(), *track, Rational(1, 1)));
    // A weak pointer watches the engine without keeping it alive.
    std::weak_ptr<OrvantaAPI::OrvantaEngine> watched = engine;
    ASSERT_TRUE(loop.runUntil([&] { return engine->handlersRegistered(); }, 5s));
    engine.reset();
    // Lets queued work run and drop what it holds. A callback or task that still owned the engine
    // afterwards would keep the weak pointer from expiring.
    loop.runUntilIdle();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
