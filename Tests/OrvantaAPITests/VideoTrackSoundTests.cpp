// A movie placed on a video track is heard: its sound plays and exports through the video track's own mixer
// strip (fader, pan, mute), the track's meter and the master meter measure it, and with nothing sounding
// every track meter reads silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "DecodedSound.h"
#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"
#include "ViewerKit/TransportController.h"

namespace {

namespace fs = std::filesystem;
using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

struct ChannelLevels {
    double left = 0;
    double right = 0;
};

// The RMS of each channel from 0.5 s to 1.5 s: the tone's steady middle, away from its ends.
ChannelLevels middleLevels(const std::vector<float>& samples) {
    double left = 0, right = 0;
    std::size_t frames = 0;
    for (std::size_t frame = 24000; frame < 72000 && 2 * frame + 1 < samples.size(); ++frame, ++frames) {
        left += double(samples[2 * frame]) * samples[2 * frame];
        right += double(samples[2 * frame + 1]) * samples[2 * frame + 1];
    }
    if (frames == 0) return {};
    return {std::sqrt(left / double(frames)), std::sqrt(right / double(frames))};
}

class VideoTrackSoundTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-video-track-sound");
        movie = TestSupport::makeIndexedVideo(
            *folder / "tone-movie.mp4",
            {.width = 64, .height = 48, .seconds = 2.0, .withAudio = true, .drawIndex = false});
        still = TestSupport::makeStillImage(*folder / "still.png", 64, 48);
    }
    static void TearDownTestSuite() { folder.reset(); }

    // `file` on a new video track from zero for two seconds; the track's id. No audio track is made.
    Uuid onVideoTrack(const fs::path& file) {
        const auto ids = importIntoEngine({file});
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = *timeline.requestTrackInsert(0, TrackType::video);
        EXPECT_TRUE(timeline.requestAddClip(ids.at(0), track, Rational(0, 1), Rational(0, 1), Rational(2, 1)));
        run(engine->rebuildPlaybackComposition());
        return track;
    }
    TimelineKit::VideoTrackModel& videoTrack() { return *OrvantaAPI::liveTimeline(*engine).videoTracks().front(); }

    void run(Platform::Core::Task<> task) { Platform::Core::runUntilComplete(loop, std::move(task), 60s); }

    // Exports the timeline as a small ProRes movie (its sound 16-bit PCM); "" on success, else the message.
    std::string exportTo(const fs::path& file) {
        engine->dispatcher().registerHandler(OrvantaAPI::makeExportHandler(*engine, {.speedPreset = "ultrafast"}));
        const auto result = Platform::Core::runUntilComplete(
            loop,
            engine->dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(OrvantaAPI::ExportFields{
                .outputURL = file, .preset = OrvantaAPI::ExportPreset::proresProxy, .width = 64, .height = 48})),
            300s);
        return result.isFailure() ? result.error().message() : "";
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path movie;
    static inline fs::path still;
};

// The track meters and the master meter through the audio facade, as the mixer page reads them.
struct Meters {
    std::map<Uuid, std::pair<float, float>> tracks;
    std::pair<float, float> master{0, 0};
    int trackDeliveries = 0;
    OrvantaAPI::AudioAPI& audio;
    OrvantaAPI::AudioAPI::MeteringSubscription trackSubscription, masterSubscription;

    explicit Meters(OrvantaAPI::AudioAPI& audio) : audio(audio) {
        trackSubscription = audio.installTrackMeteringTaps(1024, [this](const Uuid& id, float left, float right) {
            tracks[id] = {left, right};
            ++trackDeliveries;
        });
        masterSubscription = audio.installMeteringTap(1024, [this](float left, float right) {
            master = {left, right};
        });
    }
    ~Meters() {
        audio.removeTrackMeteringTaps(trackSubscription);
        audio.removeMeteringTap(masterSubscription);
    }
    float peakOf(const Uuid& track) const {
        const auto found = tracks.find(track);
        return found == tracks.end() ? -1.0f : std::max(found->second.first, found->second.second);
    }
    float masterPeak() const { return std::max(master.first, master.second); }
};

TEST_F(VideoTrackSoundTest, AMovieOnAVideoTrackIsHeardThroughItsStripAndMetered) {
    const auto track = onVideoTrack(movie);
    EXPECT_TRUE(engine->audioMixer().playerNode(track)) << "the video track has a mixer track";
    Meters meters(engine->audio());
    engine->transport().play();
    // The sound arrives when the player has decoded it: waited for, not timed.
    ASSERT_TRUE(loop.runUntil([&] { return meters.peakOf(track) > 0.05f && meters.masterPeak() > 0.05f; }, 60s))
        << "V1 " << meters.peakOf(track) << ", master " << meters.masterPeak();

    // Muting V1's sound silences its meter and the mix; its picture stays shown.
    videoTrack().setSoundMuted(true);
    EXPECT_FALSE(videoTrack().isMuted());
    EXPECT_TRUE(loop.runUntil([&] { return meters.peakOf(track) == 0.0f && meters.masterPeak() == 0.0f; }, 60s));
    engine->transport().pause();
}

TEST_F(VideoTrackSoundTest, PausedOrWithoutSoundEveryTrackMeterReadsSilence) {
    const auto picture = onVideoTrack(still);
    const auto sounding = onVideoTrack(movie);
    Meters meters(engine->audio());
    // Paused: the meters read what is heard, nothing, whatever the faders say.
    engine->audio().setVolume(1.0f, sounding);
    const int seen = meters.trackDeliveries;
    ASSERT_TRUE(loop.runUntil([&] { return meters.trackDeliveries > seen + 4 && meters.tracks.size() == 2; }, 60s));
    EXPECT_EQ(meters.peakOf(picture), 0.0f);
    EXPECT_EQ(meters.peakOf(sounding), 0.0f);

    // Playing: the movie's track moves, the still's stays silent.
    engine->transport().play();
    ASSERT_TRUE(loop.runUntil([&] { return meters.peakOf(sounding) > 0.05f; }, 60s));
    EXPECT_EQ(meters.peakOf(picture), 0.0f);
    engine->transport().pause();
}

TEST_F(VideoTrackSoundTest, TheExportCarriesTheSoundThroughTheStripsSettings) {
    const auto track = onVideoTrack(movie);
    const ChannelLevels source = middleLevels(decodedAudio(movie));
    ASSERT_GT(source.left, 0.01);

    TestSupport::TempDir out;
    ASSERT_EQ(exportTo(out.path() / "plain.mov"), "");
    const ChannelLevels plain = middleLevels(decodedAudio(out.path() / "plain.mov"));
    EXPECT_NEAR(decibels(plain.left), decibels(source.left), 1.0);
    EXPECT_NEAR(decibels(plain.right), decibels(source.right), 1.0);

    // Panned half right: the left side by cos(π/4) (3 dB down), the right untouched.
    engine->audio().setPan(0.5f, track);
    ASSERT_EQ(exportTo(out.path() / "panned.mov"), "");
    const ChannelLevels panned = middleLevels(decodedAudio(out.path() / "panned.mov"));
    EXPECT_NEAR(decibels(panned.left) - decibels(panned.right), decibels(std::cos(std::numbers::pi / 4)), 0.3);
    EXPECT_NEAR(decibels(panned.right), decibels(source.right), 1.0);

    // At −16 dB on the fader.
    engine->audio().setPan(0.0f, track);
    engine->audio().setVolume(static_cast<float>(std::pow(10.0, -16.0 / 20.0)), track);
    ASSERT_EQ(exportTo(out.path() / "quieter.mov"), "");
    const ChannelLevels quieter = middleLevels(decodedAudio(out.path() / "quieter.mov"));
    EXPECT_NEAR(decibels(quieter.left), decibels(source.left) - 16.0, 1.0);

    // Muted: silent.
    videoTrack().setSoundMuted(true);
    ASSERT_EQ(exportTo(out.path() / "muted.mov"), "");
    const ChannelLevels muted = middleLevels(decodedAudio(out.path() / "muted.mov"));
    EXPECT_LT(std::max(muted.left, muted.right), 1e-4);
}

}  // namespace
