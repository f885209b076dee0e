/*
 * Runs scene cut detection, audio peak detection and the cut suggester that joins them on small
 * movies made by ffmpeg. Each test builds its footage in a temporary folder from sources with
 * known shot lengths, so the expected times follow from the frame rate and the track's timescale.
 * Further tests cover extreme thresholds, sound without pictures, damaged files and cancelling
 * from the progress callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "AIFeatures/AudioPeaks.h"
#include "AIFeatures/SceneCutDetector.h"
#include "AIFeatures/SmartCutSuggester.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Support/DamagedMedia.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using AIFeatures::SceneCutDetector;
using Platform::Core::MediaTime;
using Platform::Media::MediaAsset;

// Four one-second shots with hard cuts at 1, 2 and 3 s: a flat colour, the moving test pattern, the
// Mandelbrot zoom and another colour.
std::filesystem::path makeFourShots(const std::filesystem::path& path, int timescale) {
    // The concat filter needs inputs of equal size, so the four sources share this one. At 25
    // frames a second each shot has 25 frames and the film 100.
    const std::string size = "s=320x240:r=25";
    // The Mandelbrot source has no end of its own and is trimmed to one second; the others take
    // their length from d=1. The track timescale is set explicitly because the caller compares cut
    // times in its ticks.
    TestSupport::runFfmpeg({"-f",
                            "lavfi",
                            "-i",
                            "color=c=red:d=1:" + size,
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=d=1:" + size,
                            "-f",
                            "lavfi",
                            "-i",
                            "mandelbrot=" + size + ",trim=duration=1",
                            "-f",
                            "lavfi",
                            "-i",
                            "color=c=0x2040C0:d=1:" + size,
                            "-filter_complex",
                            "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-video_track_timescale",
                            std::to_string(timescale),
                            path.string()});
    return path;
}

std::vector<double> secondsOf(const std::vector<MediaTime>& times) {
    std::vector<double> seconds;
    for (const auto& time : times) seconds.push_back(Platform::Media::toSeconds(time));
    return seconds;
}

TEST(SceneCuts, HardCutsAtTheirFramesTimesInTheTracksTimescale) {
    TestSupport::TempDir folder;
    struct Case {
        const char* name;
        int timescale;
    };
    for (const Case c : {Case{"shots.mp4", 12800}, Case{"shots.mov", 600}}) {
        const auto path = makeFourShots(folder / c.name, c.timescale);
        const auto cuts = SceneCutDetector(0.5f).detectCuts(MediaAsset(path));
        // At timescale 12800 a frame lasts 512 ticks, so the first cut, at frame 25, falls on tick
        // 12800; at 600 a frame lasts 24 ticks and the cut falls on tick 600.
        const std::vector<MediaTime> expected = {MediaTime(c.timescale, c.timescale),
                                                 MediaTime(2 * c.timescale, c.timescale),
                                                 MediaTime(3 * c.timescale, c.timescale)};
        EXPECT_EQ(cuts, expected) << c.name;

        // ffmpeg's own scene detection finds the same cuts in the same file.
        const auto scdet = TestSupport::runProcess({"ffmpeg", "-nostdin", "-hide_banner", "-i", path.string(), "-vf",
                                                    "scdet=threshold=10", "-f", "null", "-"});
        // The times are read from the log lines scdet writes, where the first capture group holds
        // the seconds. The cuts lie on whole seconds, which a double holds exactly, so the lists
        // can be compared without a tolerance.
        std::vector<double> ffmpegCuts;
        const std::regex timeLine("lavfi\\.scd\\.time: ([0-9.]+)");
        for (std::sregex_iterator it(scdet.output.begin(), scdet.output.end(), timeLine), end; it != end; ++it)
            ffmpegCuts.push_back(std::stod((*it)[1]));
        EXPECT_EQ(secondsOf(cuts), ffmpegCuts) << c.name << "\n" << scdet.output.substr(0, 2000);
    }
}

// Eight shots of 0.4 s (ten frames each) from the bars, the test patterns, the Mandelbrot zoom and colours, cut at
// 0.4, 0.8, … 2.8 s, stored as `pixelFormat`.
std::filesystem::path makeEightShots(const std::filesystem::path& path, const std::string& pixelFormat) {
    const std::string size = "s=320x180:r=25";
    const std::vector<std::string> shots = {"smptebars=d=0.4:" + size,
                                            "testsrc2=d=0.4:" + size,
                                            "color=c=red:d=0.4:" + size,
                                            "mandelbrot=" + size + ",trim=duration=0.4",
                                            "smptehdbars=d=0.4:" + size,
                                            "color=c=0x2040C0:d=0.4:" + size,
                                            "testsrc2=d=0.4:" + size + ",negate",
                                            "rgbtestsrc=d=0.4:" + size};
    std::vector<std::string> arguments;
    std::string inputs;
    // Inputs and their labels are added in the same order, giving "[0][1]" up to "[7]", so concat
    // joins the shots as listed. Its n=8 must be changed along with the number of shots.
    for (std::size_t i = 0; i < shots.size(); ++i) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", shots[i]});
        inputs += "[" + std::to_string(i) + "]";
    }
    arguments.insert(arguments.end(), {"-filter_complex", inputs + "concat=n=8:v=1:a=0,format=" + pixelFormat, "-c:v",
                                       "libx264", "-preset", "veryfast", path.string()});
    TestSupport::runFfmpeg(arguments);
    return path;
}

// Every cut is found whatever the layout the frames are decoded to: counted from the luma plane of 8-bit limited
// and full range and of 10-bit pictures alike.
TEST(SceneCuts, EveryCutOfAFilmOfManySources) {
    TestSupport::TempDir folder;
    std::vector<MediaTime> expected;
    // Ten frames of 512 ticks make 5120, which is 0.4 s at 12800. Eight shots have seven joins,
    // hence k from 1 to 7. makeEightShots sets no timescale, so this relies on the muxer choosing
    // 12800 for 25 frames a second.
    for (int k = 1; k < 8; ++k) expected.push_back(MediaTime(5120 * k, 12800));
    for (const std::string format : {"yuv420p", "yuvj420p", "yuv420p10le"}) {
        const auto path = makeEightShots(folder / (format + ".mp4"), format);
        EXPECT_EQ(SceneCutDetector(0.5f).detectCuts(MediaAsset(path)), expected) << format;
    }
}

TEST(SceneCuts, ThresholdsAndFilesWithoutCuts) {
    TestSupport::TempDir folder;
    const auto shots = makeFourShots(folder / "shots.mp4", 12800);
    // A cut needs a similarity below the threshold, and none is below 0.
    EXPECT_TRUE(SceneCutDetector(0.0f).detectCuts(MediaAsset(shots)).empty()) << "threshold 0 never cuts";
    // No similarity exceeds 1, so at 1.5 each of the 100 frames but the first, which has nothing
    // before it, counts as a cut.
    EXPECT_EQ(SceneCutDetector(1.5f).detectCuts(MediaAsset(shots)).size(), 99u) << "above 1 every frame cuts";

    TestSupport::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=1", "-c:v", "libx264", (folder / "still.mp4").string()});
    // Equal frames must reach a similarity of exactly 1, and equalling the threshold must not
    // count as a cut; a rounding error below 1 would show up here.
    EXPECT_TRUE(SceneCutDetector(1.0f).detectCuts(MediaAsset(folder / "still.mp4")).empty());

    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "sine=d=1", (folder / "tone.wav").string()});
    // A file with sound alone has no cuts, and that is an empty result rather than an error.
    EXPECT_TRUE(SceneCutDetector(0.5f).detectCuts(MediaAsset(folder / "tone.wav")).empty());
}

// Cut between two packets, the file reads without an error to where it stops: only its index tells it from a
// shorter movie, whose cuts would pass for the whole file's.
TEST(SceneCuts, ATruncatedFileFails) {
    TestSupport::TempDir folder;
    const auto whole = makeFourShots(folder / "whole.mp4", 12800);
    const auto cut = TestSupport::cutAtPacketBoundary(whole, folder / "cut.mp4");
    // Makes sure that packets really were lost; otherwise the file would be whole and the test
    // would prove nothing.
    ASSERT_GT(cut.packetsLost.at(0), 0);
    try {
        SceneCutDetector(0.5f).detectCuts(MediaAsset(cut.movie));
        ADD_FAILURE() << "the cuts of a file cut short were reported";
    } catch (const Platform::Media::MediaError& error) {
        // Other faults raise MediaError too, so the text is checked to show that the comparison
        // with the index caught this one.
        EXPECT_NE(std::string(error.what()).find("packets its index lists"), std::string::npos) << error.what();
    }
    TestSupport::writeFile(folder / "noise.mp4", "not a movie at all");
    EXPECT_THROW(SceneCutDetector(0.5f).detectCuts(MediaAsset(folder / "noise.mp4")), Platform::Media::MediaError);
}

TEST(SceneCuts, CancellationStopsTheAnalysis) {
    TestSupport::TempDir folder;
    const auto shots = makeFourShots(folder / "shots.mp4", 12800);
    std::stop_source stop;
    std::vector<double> progress;
    // The stop is requested from inside the progress callback, at the first report of half or
    // more. The analysis must then throw instead of returning the cuts found so far.
    const AIFeatures::AnalysisControl control(stop.get_token(), [&](double fraction) {
        progress.push_back(fraction);
        if (fraction >= 0.5) stop.request_stop();
    });
    EXPECT_THROW(SceneCutDetector(0.5f).detectCuts(MediaAsset(shots), control), AIFeatures::AnalysisCancelled);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Reports may run on a little after the stop, but must end before 0.6 of the film.
    EXPECT_LT(progress.back(), 0.6);
}

// A picture that cuts from red to blue at 2 s over a tone that sounds only from 2.0 to 2.2 s and 5.0 to 5.2 s.
std::filesystem::path makeBursts(const std::filesystem::path& path) {
    // The sine source has an amplitude of 1/8, so a volume of 6 lifts the bursts to 0.75, above
    // the 0.5 the test asks for, and 0 silences the rest. Without eval=frame the expression would
    // be worked out once instead of following t. The picture's 2 + 5 s match the tone's 7 s.
    TestSupport::runFfmpeg({"-f",
                            "lavfi",
                            "-i",
                            "color=c=red:s=160x120:r=25:d=2",
                            "-f",
                            "lavfi",
                            "-i",
                            "color=c=blue:s=160x120:r=25:d=5",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=f=1000:r=48000:d=7,volume='if(between(t,2,2.2)+between(t,5,5.2),6,0)':eval=frame",
                            "-filter_complex",
                            "[0][1]concat=n=2:v=1:a=0[v]",
                            "-map",
                            "[v]",
                            "-map",
                            "2",
                            "-c:v",
                            "libx264",
                            "-c:a",
                            "aac",
                            "-shortest",
                            path.string()});
    return path;
}

TEST(AudioPeaks, BurstsArePeaksAtTheirTimes) {
    TestSupport::TempDir folder;
    const auto path = makeBursts(folder / "bursts.mp4");
    const auto peaks = AIFeatures::detectAudioPeaks(MediaAsset(path), 0.5f);
    ASSERT_FALSE(peaks.empty());
    bool nearTwo = false, nearFive = false;
    for (const auto& peak : peaks) {
        const double t = Platform::Media::toSeconds(peak.time);
        // Peaks are timed in ticks of 1/16000 s although the tone was made at 48000 Hz.
        EXPECT_EQ(peak.time.timescale, 16000);
        // The windows reach slightly past each burst, because AAC coding can blur its edges. One
        // burst may give several peaks, so they are not counted.
        EXPECT_TRUE((t > 1.9 && t < 2.25) || (t > 4.9 && t < 5.25)) << t;
        nearTwo |= t < 3;
        nearFive |= t > 4;
        EXPECT_GT(peak.amplitude, 0.5f);
    }
    EXPECT_TRUE(nearTwo && nearFive);

    const auto suggestions = AIFeatures::SmartCutSuggester(0.5, 0.5f, 0.5f).suggestCuts(MediaAsset(path));
    // The picture's cut and the first burst, both at 2 s, must merge into one suggestion with full
    // confidence. The burst at 5 s has no cut near it and stays an audio peak. Asserting the size
    // first keeps the indexing below in range.
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].reason, AIFeatures::EditSuggestion::Reason::combined);
    EXPECT_EQ(suggestions[0].confidence, 1.0f);
    EXPECT_NEAR(Platform::Media::toSeconds(suggestions[0].time), 2.0, 0.1);
    EXPECT_EQ(suggestions[1].reason, AIFeatures::EditSuggestion::Reason::audioPeak);
    EXPECT_NEAR(Platform::Media::toSeconds(suggestions[1].time), 5.0, 0.1);
}

}  // namespace
