// The builder's audio settings as the media layer plays them: a track rendered through its audio mix.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform/Media/Internal/AudioTrackRenderer.h"
#include "RenderEngine/CompositionBuilder.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using Builder = CompositionBuilder;
using CoreMediaPlus::Rational;

// Linear sample peaks, not decibels. Both start at 0, so a silent channel stays at exactly 0.
struct ChannelLevels {
    double left = 0;
    double right = 0;
};

// Peak levels of the first audio track of a build of `tracks`, over its first half second.
std::vector<ChannelLevels> renderedLevels(std::vector<Builder::TrackBuildData> tracks) {
    // Gives one entry per audio track, in the order the composition lists them. The tests index
    // the result by the order they passed their tracks in, so a silenced track needs its entry
    // too.
    Builder builder;
    const auto result =
        Platform::Core::syncWait(builder.buildComposition({}, std::move(tracks), {640, 360}, Rational(1, 25)));
    std::vector<ChannelLevels> levels;
    for (const auto* track : result.composition->tracks(Platform::Media::MediaKind::audio)) {
        Platform::Media::Internal::AudioTrackRenderer renderer(*track, result.audioMix, 48000, 2);
        // Interleaved stereo: 24000 frames at 48000 Hz is half a second, and two channels make
        // 48000 floats.
        std::vector<float> samples(24000 * 2);
        renderer.render(0, 24000, samples.data());
        ChannelLevels peak;
        // Steps a frame at a time, left at the even index and right at the odd one. The absolute
        // value lets a negative swing count as much as a positive one.
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            peak.left = std::max(peak.left, double(std::abs(samples[i])));
            peak.right = std::max(peak.right, double(std::abs(samples[i + 1])));
        }
        levels.push_back(peak);
    }
    return levels;
}

TEST(AudioMixRender, MuteSoloVolumeAndPanReachTheSound) {
    // Declared before the asset, so it is destroyed after it and the tone's file has its directory
    // for as long as the asset lives.
    TestSupport::TempDir directory;
    const auto tone =
        std::make_shared<const Platform::Media::MediaAsset>(TestSupport::makeToneAudio(directory / "tone.wav"));
    // `adjust` runs last, on the finished track, so a case changes only the settings it names and
    // otherwise matches the plain track.
    const auto trackWith = [&](auto adjust) {
        Builder::TrackBuildData track;
        Builder::ClipBuildData clip;
        clip.clipID = Platform::Core::Uuid::random();
        clip.asset = tone;
        clip.sourceOut = Rational(1, 1);
        track.clips = {clip};
        adjust(track);
        return track;
    };
    // The untouched track is the yardstick: later levels are compared with its peaks, not with a
    // fixed number for the fixture. `at` throws if the build gave no audio track.
    const auto plain = renderedLevels({trackWith([](auto&) {})}).at(0);
    // Stops the test on a silent baseline, as with a peak of 0 the comparisons below would accept
    // silence as correct.
    ASSERT_GT(plain.left, 0.05);
    // Three percent of the plain peak: a peak of 0.1 allows 0.003 either way.
    const double tolerance = plain.left * 0.03;
    EXPECT_NEAR(plain.right, plain.left, tolerance);

    const auto levels = renderedLevels({
        trackWith([](auto& t) { t.pan = -1.0f; }),
        trackWith([](auto& t) {
            t.volume = 0.5f;
            t.pan = 0.5f;
        }),
        trackWith([](auto& t) { t.isMuted = true; }),
    });
    EXPECT_NEAR(levels[0].left, plain.left, tolerance) << "panned left: the near side is kept";
    // The pan law given below, at full pan: the far side gets cos(1·π/2), which is 0.
    EXPECT_LT(levels[0].right, 0.001) << "panned left: right is silent";
    // The mixer's pan law: the far side at cos(0.5·π/2), 3 dB down.
    EXPECT_NEAR(levels[1].left, plain.left * 0.5 * std::cos(std::numbers::pi / 4), tolerance)
        << "half volume, half panned away";
    // The near side loses nothing to the pan, so only the volume of 0.5 shows. The far side above
    // gets 0.5 · 0.707, about 0.354 of the plain level.
    EXPECT_NEAR(levels[1].right, plain.right * 0.5, tolerance);
    // Peaks are never negative, so a small sum bounds both channels at once.
    EXPECT_LT(levels[2].left + levels[2].right, 0.001) << "muted";

    // Both tracks go into one build, because a solo shows its effect on the other tracks beside
    // it.
    const auto soloed = renderedLevels({trackWith([](auto&) {}), trackWith([](auto& t) { t.isSolo = true; })});
    EXPECT_LT(soloed[0].left, 0.001) << "another track is soloed";
    EXPECT_NEAR(soloed[1].left, plain.left, tolerance);
}

// Whether a build has sound to give decides whether a movie gets an audio stream: files without sound give none,
// but sound that is only silenced (muted, another track soloed) or offline still does.
TEST(AudioMixRender, ABuildHoldsSoundUnlessItsFilesHaveNone) {
    TestSupport::TempDir directory;
    const auto tone =
        std::make_shared<const Platform::Media::MediaAsset>(TestSupport::makeToneAudio(directory / "tone.wav"));
    const auto picture = std::make_shared<const Platform::Media::MediaAsset>(
        TestSupport::makeIndexedVideo(directory / "picture.mp4", {.width = 64, .height = 48, .seconds = 1.0}));
    // A null `asset` is allowed and stands for offline media: the clip keeps its place and length
    // but has no file.
    const auto trackOf = [](std::shared_ptr<const Platform::Media::MediaAsset> asset, bool muted = false) {
        Builder::TrackBuildData track;
        Builder::ClipBuildData clip;
        clip.clipID = Platform::Core::Uuid::random();
        clip.asset = std::move(asset);
        clip.sourceOut = Rational(1, 1);
        track.clips = {clip};
        track.isMuted = muted;
        return track;
    };
    const struct {
        const char* name;
        std::vector<Builder::TrackBuildData> tracks;
        bool holdsSound;
    } cases[] = {
        {"no audio track", {}, false},
        {"a file without sound", {trackOf(picture)}, false},
        {"an empty track beside it", {trackOf(picture), Builder::TrackBuildData{}}, false},
        {"a tone", {trackOf(picture), trackOf(tone)}, true},
        {"a muted tone", {trackOf(tone, true)}, true},
        {"offline media", {trackOf(nullptr)}, true},
    };
    for (const auto& c : cases) {
        Builder builder;
        // `c.tracks` is copied into the call, since the cases are const.
        const auto result =
            Platform::Core::syncWait(builder.buildComposition({}, c.tracks, {640, 360}, Rational(1, 25)));
        EXPECT_EQ(result.holdsSound, c.holdsSound) << c.name;
    }
}

}  // namespace
}  // namespace RenderEngine
