// Compositions: placing segments, mapping composition time to source time at other speeds, volume
// automation, instructions, and playing a composition through the player with and without a compositor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>
#include <vector>

#include "MediaTestSupport.h"
#include "PlayerTestSupport.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/CompositionAudio.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoComposition.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;
using namespace std::chrono_literals;

// Checks time arithmetic, segment placement, volume automation and instruction lookup by direct
// calls, then runs whole compositions through CompositionAudio and a Player. The playback tests
// seek, wait on the main loop until the seek is reported done, and compare the index of the frame
// in the output with the one the segment's mapping predicts. A compositor that records its
// requests shows which tracks supplied frames and which times were composed. Its record is static
// and outlives each player, so tests clear it before relying on it and read it under its mutex.
MediaTimeRange range(double start, double duration) { return {secondsTime(start), secondsTime(duration)}; }

TEST(MediaTimeArithmetic, ExactResultsAndOrdering) {
    EXPECT_EQ(add(MediaTime(1, 3), MediaTime(1, 6)), MediaTime(1, 2));
    // 1/30 is 1000/30000, which leaves exactly 1/30000.
    EXPECT_EQ(subtract(MediaTime(1001, 30000), MediaTime(1, 30)), MediaTime(1, 30000));
    // The value is multiplied by the second argument over the third: 3/2 × 2/1 = 3.
    EXPECT_EQ(scale(MediaTime(3, 2), MediaTime(2, 1), MediaTime(1, 1)), MediaTime(3, 1));
    EXPECT_EQ(multiplyByRatio(MediaTime(1001, 30000), 30, 1), MediaTime(1001, 1000));
    // An invalid operand, or a zero duration to divide by, gives an invalid time instead of an
    // exception.
    EXPECT_FALSE(add(MediaTime(), MediaTime(1, 1)).isValid());
    EXPECT_FALSE(scale(MediaTime(1, 1), MediaTime(1, 1), MediaTime(0, 1)).isValid());
    EXPECT_TRUE(isSameInstant(MediaTime(1, 2), MediaTime(500, 1000)));
    EXPECT_TRUE(isBefore(MediaTime(-1, 1), MediaTime(0, 7)));
    EXPECT_TRUE(isBefore(MediaTime(1'000'000, 1), MediaTime::positiveInfinity()));
    EXPECT_TRUE(isBefore(MediaTime::negativeInfinity(), MediaTime(-1'000'000, 1)));
    // A sum whose exact timescale does not fit 32 bits is rounded to the nanosecond and says so.
    const MediaTime rounded = add(MediaTime(1, 2147483647), MediaTime(1, 2147483646));
    // The two timescales are consecutive integers and share no factor, so the smallest common one
    // is their product, far beyond 32 bits.
    EXPECT_EQ(rounded.timescale, nanosecondTimescale);
    EXPECT_TRUE(rounded.hasBeenRounded());
    // -1/3 s is -333,333,333.33 ns; the expected value is the next lower integer, so rounding goes
    // down and not toward zero.
    EXPECT_EQ(toNanoseconds(MediaTime(-1, 3)), -333'333'334);
}

TEST(Composition, PlacesSegmentsInOrderAndRefusesBadOnes) {
    Composition composition;
    const CompositionTrackID video = composition.addTrack(MediaKind::video);
    const CompositionTrackID audio = composition.addTrack(MediaKind::audio);
    // Ids count up from 1 across both kinds of track; the audio track does not start a count of
    // its own.
    EXPECT_EQ(video, 1);
    EXPECT_EQ(audio, 2);
    // Given only a start, a segment keeps its source duration and lands on [3, 5). The overload
    // below takes a placed range as well, so 4 s of source are squeezed into [0, 2).
    composition.insertSegment(video, nullptr, range(0, 2), MediaTime(3, 1));
    composition.insertSegment(video, nullptr, 0, range(5, 4), range(0, 2));
    composition.insertSegment(video, nullptr, range(0, 1), MediaTime(2, 1));  // touching both neighbours
    const auto& segments = composition.track(video)->segments;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_TRUE(isSameInstant(segments[0].compositionRange.start, MediaTime(0, 1)));
    EXPECT_TRUE(isSameInstant(segments[1].compositionRange.start, MediaTime(2, 1)));
    EXPECT_TRUE(isSameInstant(segments[2].compositionRange.start, MediaTime(3, 1)));
    // The end of the last segment, 3 + 2 s, although it was the first one inserted.
    EXPECT_TRUE(isSameInstant(composition.duration(), MediaTime(5, 1)));
    EXPECT_EQ(composition.tracks(MediaKind::audio).size(), 1u);

    // The track now covers [0, 5) without a gap. Rows that are not about overlap are placed at 10
    // s, where no neighbour can be the reason for the refusal.
    const struct {
        const char* name;
        CompositionTrackID track;
        MediaTimeRange source;
        MediaTimeRange placed;
    } refused[] = {
        {"unknown track", 9, range(0, 1), range(10, 1)},
        {"overlaps the previous segment", video, range(0, 1), range(1.5, 1)},
        {"overlaps the next segment", video, range(0, 1), range(4.5, 1)},
        {"empty source", video, range(0, 0), range(10, 1)},
        {"negative duration", video, range(0, 1), range(10, -1)},
        {"before time zero", video, range(-1, 1), range(10, 1)},
        {"not a number", video, {MediaTime::indefinite(), MediaTime(1, 1)}, range(10, 1)},
    };
    for (const auto& c : refused) {
        try {
            composition.insertSegment(c.track, nullptr, 0, c.source, c.placed);
            ADD_FAILURE() << c.name;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::invalidArgument) << c.name;
        }
    }
    // A refusal leaves the track as it was.
    EXPECT_EQ(composition.track(video)->segments.size(), 3u);
}

TEST(Composition, MapsCompositionTimeToSourceTimeAtTheSegmentsSpeed) {
    // One second of source over two seconds of composition, then four seconds over two: speed is
    // source duration divided by placed duration.
    const CompositionSegment half{nullptr, 0, range(0, 1), range(0, 2), {}};
    const CompositionSegment twice{nullptr, 0, range(10, 4), range(2, 2), {}};
    EXPECT_DOUBLE_EQ(twice.speed(), 2.0);
    EXPECT_DOUBLE_EQ(half.speed(), 0.5);
    EXPECT_TRUE(isSameInstant(twice.sourceTime(MediaTime(2, 1)), MediaTime(10, 1)));
    // 3.5 s is 1.5 s into the segment; at twice the speed that is 3 s of source, counted from 10
    // s.
    EXPECT_TRUE(isSameInstant(twice.sourceTime(MediaTime(7, 2)), MediaTime(13, 1)));
    EXPECT_TRUE(isSameInstant(half.sourceTime(MediaTime(3, 2)), MediaTime(3, 4)));

    CompositionTrack track;
    // Filled directly, without a Composition: the segments cover [0, 2) and [2, 4), so 4 s already
    // lies outside.
    track.segments = {half, twice};
    EXPECT_EQ(track.segmentAt(MediaTime(0, 1)), &track.segments[0]);
    EXPECT_EQ(track.segmentAt(MediaTime(2, 1)), &track.segments[1]);  // ranges are half-open
    EXPECT_EQ(track.segmentAt(MediaTime(4, 1)), nullptr);
    EXPECT_EQ(track.segmentAt(MediaTime(-1, 10)), nullptr);
}

TEST(AudioMix, VolumeStepsHoldAndRampsInterpolate) {
    AudioMix mix;
    VolumeAutomation& volume = mix.trackVolumes[3];
    // No change applies before 1 s, where the gain is expected to be 1.
    volume.setVolume(0.5f, MediaTime(1, 1));
    // The ramp spans [2, 4): at 3 s it is halfway, 0.75, and its end value 1.0 holds until the
    // step at 6 s.
    volume.setVolumeRamp(0.5f, 1.0f, range(2, 2));
    volume.setVolume(0.25f, MediaTime(6, 1));
    volume.setVolume(0.75f, MediaTime(6, 1));  // the later setting at the same time wins
    const struct {
        double at;
        float gain;
    } cases[] = {{0, 1.0f}, {1, 0.5f}, {1.9, 0.5f}, {2, 0.5f},   {3, 0.75f},
                 {4, 1.0f}, {5, 1.0f}, {6, 0.75f},  {100, 0.75f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(mix.volumeAt(3, secondsTime(c.at)), c.gain) << c.at;
    // A track without automation plays at full volume.
    EXPECT_FLOAT_EQ(mix.volumeAt(4, MediaTime(1, 1)), 1.0f);
}

// One side of an equal-power crossfade over [1, 3) s, and the other over the same span: their powers sum to the
// volume's; right at a change, the gain reached from before is the earlier change's.
TEST(AudioMix, CrossfadesFollowEqualPowerCurves) {
    VolumeAutomation out, in;
    out.setVolume(0.5f, MediaTime(0, 1));
    // The two fractions say which part of the whole fade this range covers. Fading out is split at
    // 2 s while fading in is one piece, so the sums below also show that the split does not bend
    // the curve.
    out.setCrossfade(0.5f, CrossfadeSide::fadingOut, 0.0, 0.5, range(1, 1));
    out.setCrossfade(0.5f, CrossfadeSide::fadingOut, 0.5, 1.0, range(2, 1));
    in.setCrossfade(0.5f, CrossfadeSide::fadingIn, 0.0, 1.0, range(1, 2));
    for (const double at : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0}) {
        // Progress through the crossfade, held at 0 before 1 s and at 1 after 3 s; at 2.5 s it is
        // 0.75.
        const double p = std::clamp((at - 1) / 2, 0.0, 1.0);
        SCOPED_TRACE(at);
        EXPECT_NEAR(out.volumeAt(secondsTime(at)), at < 1 ? 0.5 : 0.5 * std::cos(p * M_PI / 2), 1e-6);
        // With gains 0.5·cos and 0.5·sin of the same angle, the squares add up to 0.25 at every
        // point of the fade.
        EXPECT_NEAR(std::pow(out.volumeAt(secondsTime(at)), 2) + std::pow(in.volumeAt(secondsTime(at)), 2),
                    at < 1 ? 0.25 + 1.0 : 0.25, 1e-6);  // before the crossfade `in` has no change yet: 1
    }
    EXPECT_FLOAT_EQ(out.volumeJustBefore(MediaTime(1, 1)), 0.5f);
    // The first half ends at progress 0.5, an angle of π/4, so the gain reached is about 0.354.
    EXPECT_NEAR(out.volumeJustBefore(MediaTime(2, 1)), 0.5 * std::cos(M_PI / 4), 1e-6);
    EXPECT_FLOAT_EQ(out.volumeJustBefore(MediaTime(0, 1)), 1.0f);
}

// Pieces of one file in any order, and a handle track heard with its track: the file's own samples where each
// piece plays, the handle's added at its gain, and the handle track not among the tracks heard on their own.
TEST(CompositionAudio, PiecesOfOneFileAreItsSamplesAndHandlesAddToTheirTrack) {
    TestSupport::TempDir dir;
    const auto file = TestSupport::makeToneAudio(dir / "tone.wav", {.channels = 1, .seconds = 3.0, .frequency = 313});
    // Read as two channels to match the rendered layout: samples are interleaved, and frame n has
    // its first channel at index 2n.
    const AudioBuffer source = AudioReader(file, {.channelCount = 2}).readAll();
    const auto asset = std::make_shared<MediaAsset>(file);
    Composition composition;
    const CompositionTrackID track = composition.addTrack(MediaKind::audio);
    const CompositionTrackID handles = composition.addTrack(MediaKind::audio);
    // Composition second n plays from source second `from[n]` (back, then on where the piece before stopped); the
    // handle track plays source 2.5 s under second 1.
    const double from[3] = {2.0, 0.5, 1.5};
    for (int n = 0; n < 3; ++n) composition.insertSegment(track, asset, range(from[n], 1), secondsTime(n));
    composition.insertSegment(handles, asset, range(2.5, 0.5), secondsTime(1));
    auto mix = std::make_shared<AudioMix>();
    mix->trackHandles[track] = handles;
    mix->trackVolumes[handles].setVolume(0.5f, MediaTime(0, 1));

    CompositionAudio audio(composition, mix, 48000, 2);
    // The handle track is left out here because the mix names it as the handles of the other one.
    ASSERT_EQ(audio.trackIDs(), std::vector<CompositionTrackID>{track});
    std::vector<float> rendered(3 * 48000 * 2);
    // Rendered in consecutive blocks of 1000 frames, 2000 samples each. A second is 48 blocks, so
    // pieces change exactly between two calls.
    for (std::size_t first = 0; first < 3 * 48000; first += 1000)
        audio.render(track, static_cast<std::int64_t>(first), std::span(rendered).subspan(2 * first, 2000));
    double worst = 0;
    for (std::size_t i = 0; i < 3 * 48000; ++i) {
        const std::size_t second = i / 48000;
        // The piece's source start plus the offset into its second: composition frame 48000 opens
        // piece 1 and reads source frame 24000.
        const auto sourceFrame = static_cast<std::size_t>(from[second] * 48000) + i % 48000;
        double expected = source.samples[2 * sourceFrame];
        // The handles start at source frame 2.5 × 48000 = 120000 and last half a second, so they
        // add to the first 24000 frames of second 1 only, at gain 0.5.
        if (second == 1 && i % 48000 < 24000) expected += 0.5 * source.samples[2 * (120000 + i % 48000)];
        // Only the largest difference is kept, so a mismatch gives one failure and not one for
        // each of 144000 frames.
        worst = std::max(worst, std::abs(rendered[2 * i] - expected));
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(VideoComposition, FindsTheInstructionCoveringATime) {
    VideoComposition video;
    video.instructions = {
        std::make_shared<VideoCompositionInstruction>(range(0, 2), std::vector<CompositionTrackID>{2, 1}),
        std::make_shared<VideoCompositionInstruction>(range(3, 2), std::vector<CompositionTrackID>{1})};
    EXPECT_EQ(video.instructionAt(MediaTime(1, 1)), video.instructions[0]);
    // 2 s is the open end of the first range and falls in the gap before 3 s, where no instruction
    // applies.
    EXPECT_EQ(video.instructionAt(MediaTime(2, 1)), nullptr);
    EXPECT_EQ(video.instructionAt(MediaTime(3, 1)), video.instructions[1]);
    EXPECT_EQ(video.instructionAt(MediaTime(5, 1)), nullptr);
    // The ids keep the order they were given in; they are not sorted.
    EXPECT_EQ(video.instructions[0]->requiredSourceTrackIDs(), (std::vector<CompositionTrackID>{2, 1}));
}

// 25 fps source: [0, 1 s) at normal speed, then [1.6 s, 3.6 s) at twice the speed over [1 s, 2 s).
struct TwoSegmentComposition {
    std::shared_ptr<const MediaAsset> asset = std::make_shared<MediaAsset>(playerClip(PlayerClip::shortGroups));
    std::shared_ptr<Composition> composition = std::make_shared<Composition>();

    TwoSegmentComposition() {
        const CompositionTrackID track = composition->addTrack(MediaKind::video);
        composition->insertSegment(track, asset, range(0, 1), MediaTime(0, 1));
        composition->insertSegment(track, asset, 0, range(1.6, 2), range(1, 1));
    }

    // The source frame shown at a composition time: frames are composed on the 1/25 s grid.
    static int expectedIndex(double seconds) {
        // The small addition keeps a time computed just below a grid point from falling into the
        // slot before it.
        const int slot = static_cast<int>(std::floor(seconds * 25 + 1e-9));
        // Source second 1.6 is frame 40, and each slot then advances two frames: slot 30, at 1.2
        // s, shows frame 50.
        return slot < 25 ? slot : 40 + 2 * (slot - 25);
    }
};

TEST(CompositionPlayback, ShowsTheRightSourceFrameAtSampledTimes) {
    MainLoop main;
    TwoSegmentComposition two;
    auto item = std::make_shared<PlayerItem>(two.composition);
    auto output = std::make_shared<VideoOutput>();
    item->addOutput(output);
    Player player(item);
    // The second segment counts with its placed length of 1 s, not with the 2 s of source it
    // plays.
    EXPECT_TRUE(isSameInstant(item->duration(), MediaTime(2, 1)));
    for (int i = 0; i < 20; ++i) {
        const double at = 0.013 + i * 0.0987;  // spread over both segments, off the frame grid
        // A seek that reports false and one that reports nothing both fail here, before an
        // outdated frame could be compared.
        ASSERT_EQ(seekAndWait(main, player, secondsTime(at)), std::optional<bool>(true)) << at;
        EXPECT_EQ(latestIndex(*output), TwoSegmentComposition::expectedIndex(at)) << at;
    }
}

TEST(CompositionPlayback, PlaysAcrossTheSpeedChange) {
    MainLoop main;
    TwoSegmentComposition two;
    auto item = std::make_shared<PlayerItem>(two.composition);
    auto output = std::make_shared<VideoOutput>();
    item->addOutput(output);
    Player player(item);
    ASSERT_EQ(seekAndWait(main, player, secondsTime(0.7)), std::optional<bool>(true));
    player.play();
    // Twelve frames on the 1/25 s grid from 0.7 s cross 1 s; counted, not timed, so a slow machine takes longer.
    const std::vector<SeenFrame> seen = watchOutputFor(main, *output, 12);
    // Playback starts in slot 17, so the ninth slot in a row is 25, the first of the second
    // segment; ten frames are enough to cross it.
    ASSERT_GE(seen.size(), 10u);
    bool crossed = false;
    for (const SeenFrame& frame : seen) {
        // Judged by the time the frame itself carries, so a skipped frame does not upset the
        // check.
        EXPECT_EQ(frame.index, TwoSegmentComposition::expectedIndex(toSeconds(frame.time))) << toSeconds(frame.time);
        crossed = crossed || toSeconds(frame.time) >= 1.0;
    }
    // Without this, a run that never left the first segment would pass.
    EXPECT_TRUE(crossed);
}

// Records what it is asked and shows the upper layer when there is one.
class RecordingCompositor final : public VideoCompositor {
public:
    struct Seen {
        double time;
        std::vector<CompositionTrackID> tracksWithFrames;
        bool instructionPresent;
    };
    // Instances are made by the factory inside the video composition, out of the tests' reach, so
    // the record belongs to the class. The mutex is needed because composing may go on while a
    // test reads.
    static inline std::mutex mutex;
    static inline std::vector<Seen> seen;

    VideoFrame compose(const VideoCompositionRequest& request) override {
        Seen record{toSeconds(request.compositionTime), {}, request.instruction != nullptr};
        for (const auto& [id, frame] : request.sourceFrames) {
            EXPECT_EQ(frame.format(), PixelFormat::bgra8);
            record.tracksWithFrames.push_back(id);
        }
        {
            std::lock_guard lock(mutex);
            seen.push_back(record);
        }
        // Thrown after recording, so a request without frames is still seen by the tests.
        if (request.sourceFrames.empty()) throw MediaError(MediaError::Kind::decodingFailed, "nothing to compose");
        // Frames arrive in the order of the layers, the upper one last.
        return request.sourceFrames.back().second;
    }
};

// 160×120 at 25 fps through a RecordingCompositor.
std::shared_ptr<VideoComposition> recordingVideoComposition(
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions) {
    auto video = std::make_shared<VideoComposition>();
    video->renderWidth = 160;
    video->renderHeight = 120;
    // The clip's own frame rate, so at normal speed each composed slot matches one source frame.
    video->frameDuration = MediaTime(1, 25);
    video->instructions = std::move(instructions);
    video->makeCompositor = [] { return std::make_shared<RecordingCompositor>(); };
    return video;
}

TEST(CompositionPlayback, TheCompositorReceivesTheFramesOfTheActiveLayers) {
    MainLoop main;
    auto asset = std::make_shared<MediaAsset>(playerClip(PlayerClip::shortGroups));
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID lower = composition->addTrack(MediaKind::video);
    const CompositionTrackID upper = composition->addTrack(MediaKind::video);
    composition->insertSegment(lower, asset, range(0, 2), MediaTime(0, 1));
    composition->insertSegment(upper, asset, range(3, 1), MediaTime(1, 1));
    // The second instruction names the lower track twice, yet the cases expect one frame from it:
    // a repeated id is not delivered again.
    auto video = recordingVideoComposition(
        {std::make_shared<VideoCompositionInstruction>(range(0, 1), std::vector<CompositionTrackID>{lower}),
         std::make_shared<VideoCompositionInstruction>(range(1, 1),
                                                       std::vector<CompositionTrackID>{lower, upper, lower})});
    RecordingCompositor::seen.clear();

    auto item = std::make_shared<PlayerItem>(composition, video);
    auto output = std::make_shared<VideoOutput>();
    item->addOutput(output);
    Player player(item);
    const struct {
        double at;
        std::vector<CompositionTrackID> tracks;
        // 1.5 s is slot 37, 12 slots into the upper segment, whose source starts at 3 s or frame
        // 75: 75 + 12 = 87. The last case seeks backward, to slot 26 and frame 76.
        int shownIndex;
    } cases[] = {{0.5, {lower}, 12}, {1.5, {lower, upper}, 87}, {1.04, {lower, upper}, 76}};
    for (const auto& c : cases) {
        {
            // Emptied for each case, so a request left from an earlier seek cannot be taken for
            // this one.
            std::lock_guard lock(RecordingCompositor::mutex);
            RecordingCompositor::seen.clear();
        }
        ASSERT_EQ(seekAndWait(main, player, secondsTime(c.at)), std::optional<bool>(true));
        EXPECT_EQ(latestIndex(*output), c.shownIndex) << c.at;
        // Held to the end of the iteration, because the iterator found below points into the
        // vector and a push from the compositor could move its elements.
        std::lock_guard lock(RecordingCompositor::mutex);
        // Frames composed ahead of the seek may be recorded too; find the one for the sought time.
        const double slot = std::floor(c.at * 25 + 1e-9) / 25;
        const auto request = std::find_if(RecordingCompositor::seen.begin(), RecordingCompositor::seen.end(),
                                          [&](const auto& seen) { return std::abs(seen.time - slot) < 1e-9; });
        // Must stop the test here, as the iterator is dereferenced next.
        ASSERT_NE(request, RecordingCompositor::seen.end()) << c.at;
        EXPECT_EQ(request->tracksWithFrames, c.tracks) << c.at;
        EXPECT_TRUE(request->instructionPresent);
    }
}

// Paused with nobody watching, the player composes the sought frames only; an output attached later gets
// frames prepared ahead again.
TEST(CompositionPlayback, APausedItemWithoutAnOutputComposesOnlyTheSoughtFrames) {
    MainLoop main;
    auto asset = std::make_shared<MediaAsset>(playerClip(PlayerClip::shortGroups));
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID track = composition->addTrack(MediaKind::video);
    composition->insertSegment(track, asset, range(0, 2), MediaTime(0, 1));
    auto video = recordingVideoComposition(
        {std::make_shared<VideoCompositionInstruction>(range(0, 2), std::vector<CompositionTrackID>{track})});
    {
        std::lock_guard lock(RecordingCompositor::mutex);
        RecordingCompositor::seen.clear();
    }
    // Returns a copy made under the lock, so callers can go through the times while composing
    // continues.
    const auto composedTimes = [] {
        std::lock_guard lock(RecordingCompositor::mutex);
        std::vector<double> times;
        for (const auto& seen : RecordingCompositor::seen) times.push_back(seen.time);
        return times;
    };

    auto item = std::make_shared<PlayerItem>(composition, video);
    Player player(item);
    // 0.4 s and 1.0 s lie on the 1/25 s grid, slots 10 and 25, so the composed times equal the
    // sought ones.
    ASSERT_EQ(seekAndWait(main, player, secondsTime(0.4)), std::optional<bool>(true));
    ASSERT_EQ(seekAndWait(main, player, secondsTime(1.0)), std::optional<bool>(true));
    // The item's first frame and the two sought ones; a player preparing frames ahead has made more by now.
    for (const double time : composedTimes())
        EXPECT_TRUE(std::abs(time) < 1e-9 || std::abs(time - 0.4) < 1e-9 || std::abs(time - 1.0) < 1e-9) << time;

    item->addOutput(std::make_shared<VideoOutput>());
    // The player stays paused at 1.0 s, so a later time can only come from frames prepared ahead.
    const auto composedAhead = [&] {
        const auto times = composedTimes();
        return std::any_of(times.begin(), times.end(), [](double time) { return time > 1.0 + 1e-9; });
    };
    // Ends as soon as such a frame is recorded; the long limit only matters on slow builds.
    EXPECT_TRUE(main.loop.runUntil(composedAhead, std::chrono::seconds(20 * slowBuildFactor)));
}

}  // namespace
