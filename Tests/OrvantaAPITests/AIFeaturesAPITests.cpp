/*
 * Runs scene cut detection, highlights, edit suggestions, transcription and the word index through
 * the engine's facade, on media made during the test. The clips come from ffmpeg, and the speech
 * from espeak-ng and sox, so these programs have to be installed. Each analysis is a task driven
 * by the test's own loop: usually one at a time through the fixture's run, but spawned side by
 * side where overlap is the point. Expected values follow from how a clip was built, or from
 * ffmpeg's own silence detection in the case of speech.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "EngineFixture.h"
#include "OrvantaAPI/Facades/AIFeaturesAPI.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Support/DamagedMedia.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Platform::Core::MediaTime;
using Platform::Core::Task;

class AIFeaturesAPITest : public OrvantaAPITesting::EngineTest {
protected:
    OrvantaAPI::AIFeaturesAPI& analysis() { return engine->aiFeatures(); }

    template <class T>
    T run(Task<T> task) {
        // Keeps the loop turning until the task ends, since progress reports are delivered on that
        // loop too. The limit of 300 seconds keeps a stuck analysis from hanging the test.
        return Platform::Core::runUntilComplete(loop, std::move(task), 300s);
    }

    static void tool(std::vector<std::string> argv) {
        const auto result = TestSupport::runProcess(argv);
        // ASSERT_EQ can only be used in a function returning void. It records the failure with the
        // tool's output and leaves this function; the caller carries on.
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // Two shots cut at `cutSeconds`, 25 frames a second.
    std::filesystem::path twoShots(const std::string& name, int cutFrame) {
        const auto path = folder / name;
        // The argument counts frames: 10 gives 10/25 = 0.4 seconds of black, followed by two
        // seconds of a moving test pattern. The track timescale of 25 makes one frame one tick, so
        // the cut falls on exactly MediaTime(10, 25).
        tool({"ffmpeg",
              "-nostdin",
              "-loglevel",
              "error",
              "-y",
              "-f",
              "lavfi",
              "-i",
              "color=c=black:s=160x120:r=25:d=" + std::to_string(cutFrame / 25.0),
              "-f",
              "lavfi",
              "-i",
              "testsrc2=s=160x120:r=25:d=2",
              "-filter_complex",
              "[0][1]concat=n=2:v=1:a=0",
              "-c:v",
              "libx264",
              "-video_track_timescale",
              "25",
              path.string()});
        return path;
    }

    TestSupport::TempDir folder;
};

template <class T>
Task<> collect(Task<T> task, std::optional<T>& into) {
    // The optional is filled only when the task succeeds, so having a value doubles as the sign of
    // completion. It is held by reference and has to outlive the coroutine.
    into.emplace(co_await std::move(task));
}

TEST_F(AIFeaturesAPITest, OverlappingAnalysesEachGetTheirOwnResult) {
    // The cuts lie at different frames, so results that were swapped or shared between the two
    // analyses would show.
    const auto early = twoShots("early.mp4", 10), late = twoShots("late.mp4", 40);
    std::optional<std::vector<MediaTime>> first, second;
    Platform::Core::spawn(loop, collect(analysis().detectSceneCuts(early, 0.5f), first));
    Platform::Core::spawn(loop, collect(analysis().detectSceneCuts(late, 0.5f), second));
    // Both tasks are spawned before this call waits for either, so neither has to finish before
    // the other is started.
    ASSERT_TRUE(loop.runUntil([&] { return first && second; }, 300s));
    EXPECT_EQ(*first, std::vector<MediaTime>{MediaTime(10, 25)});
    EXPECT_EQ(*second, std::vector<MediaTime>{MediaTime(40, 25)});
}

TEST_F(AIFeaturesAPITest, ProgressReachesTheMainExecutorAndAStopEndsTheAnalysis) {
    const auto path = twoShots("shots.mp4", 25);
    std::vector<double> reports;
    bool offMain = false;
    std::stop_source stop;
    // The stop is requested from inside the first progress report, when the analysis is certainly
    // under way, and it has to surface as AnalysisCancelled rather than as a shorter result.
    EXPECT_THROW(run(analysis().detectSceneCuts(
                     path, 0.5f,
                     [&](double fraction) {
                         // Accumulates with |=, so a single report off the loop's thread is
                         // remembered even if later ones arrive correctly.
                         offMain |= !loop.isCurrent();
                         reports.push_back(fraction);
                         stop.request_stop();
                     },
                     stop.get_token())),
                 AIFeatures::AnalysisCancelled);
    EXPECT_FALSE(offMain);
    ASSERT_FALSE(reports.empty());

    reports.clear();
    const auto cuts = run(analysis().detectSceneCuts(path, 0.5f, [&](double f) { reports.push_back(f); }));
    // Delivers any reports still queued when the result came back, so the vector is complete
    // before it is checked.
    loop.runUntilIdle();
    EXPECT_EQ(cuts.size(), 1u);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_THROW(run(analysis().detectHighlights(folder / "missing.mp4", 1.0, 0.1f)), Platform::Media::MediaError);
}

TEST_F(AIFeaturesAPITest, HighlightsAndSuggestionsThroughTheFacade) {
    const auto path = twoShots("shots.mp4", 25);
    const auto highlights = run(analysis().detectHighlights(path, 1.0, 0.5f));
    ASSERT_EQ(highlights.size(), 1u);
    // The black lasts 25 frames, so the only cut is at one second, written here as 600 ticks of
    // 1/600 second. That one cut is also the count in the label.
    EXPECT_EQ(highlights[0].timeRange.start, MediaTime(600, 600));
    EXPECT_EQ(highlights[0].label, "High activity (1 cuts)");
    const auto suggestions = run(analysis().suggestEditPoints(path, 0.5, 0.5f, 0.5f));
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].reason, AIFeatures::EditSuggestion::Reason::sceneCut);
}

// A phrase spoken by espeak-ng, made repeatable 16 kHz audio by sox, with a second of silence around it, in an
// MP4 with a video track.
struct SpokenPhrase {
    std::filesystem::path movie;
    // In seconds from the start of the padded sound file. Both stay 0 if the detection prints no
    // match.
    double speechStart = 0, speechEnd = 0;  // found by ffmpeg's silence detection
};

SpokenPhrase speak(const TestSupport::TempDir& folder, const std::string& phrase) {
    SpokenPhrase spoken;
    const auto voice = folder / "voice.wav", audio = folder / "speech.wav";
    spoken.movie = folder / "speech.mp4";
    // The order matters, as each command reads the file written by the one before. The colour
    // source has no end of its own, so -shortest is what stops the movie with its sound.
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"espeak-ng", "-s", "140", "-w", voice.string(), phrase},
             {"sox", "-R", voice.string(), "-r", "16000", "-c", "1", "-b", "16", audio.string(), "pad", "1", "1"},
             {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=160x120:r=25",
              "-i", audio.string(), "-c:v", "libx264", "-c:a", "aac", "-b:a", "128k", "-shortest",
              spoken.movie.string()}}) {
        const auto result = TestSupport::runProcess(argv);
        // The function returns a value, which rules out ASSERT macros, so a failed tool ends the
        // test by exception.
        if (result.exitCode != 0) throw std::runtime_error(result.output);
    }
    // The log level is left alone here because the filter prints its findings as ordinary log
    // lines. Silence means below -40 dB for at least 0.3 seconds.
    const auto silences = TestSupport::runProcess({"ffmpeg", "-nostdin", "-hide_banner", "-i", audio.string(), "-af",
                                                   "silencedetect=noise=-40dB:d=0.3", "-f", "null", "-"});
    std::smatch match;
    // The first silence to end is the padding in front, so its end is where the speech starts.
    if (std::regex_search(silences.output, match, std::regex("silence_end: ([0-9.]+)")))
        spoken.speechStart = std::stod(match[1]);
    const std::regex lastStart("silence_start: ([0-9.]+)");
    // Every match overwrites the one before, so the leading silence and any pauses between words
    // drop out and the start of the trailing silence remains.
    for (std::sregex_iterator it(silences.output.begin(), silences.output.end(), lastStart), end; it != end; ++it)
        spoken.speechEnd = std::stod((*it)[1]);
    return spoken;
}

TEST_F(AIFeaturesAPITest, SpeechWithAGrammarIsTranscribedExactlyAndIndexed) {
    const SpokenPhrase spoken = speak(folder, "hello world this is a test");
    const auto grammar = folder / "phrases.gram";
    // The grammar allows three sentences and only the first is spoken, so the recogniser has a
    // real choice to make. The unnamed stream closes at the end of the statement, which puts the
    // whole grammar on disk before it is read.
    std::ofstream(grammar) << "#JSGF V1.0;\ngrammar phrases;\npublic <phrase> = hello world this is a test | "
                              "good morning everyone | open the door please;\n";
    ASSERT_TRUE(analysis().requestTranscriptionAuthorization());

    // The requested language is French while speech and grammar are English, and the English
    // sentence is still expected: with a grammar given, the language does not decide the outcome.
    const auto result = run(analysis().transcribe(spoken.movie, "fr-FR", {}, {}, grammar));
    EXPECT_EQ(result.fullText(), "hello world this is a test");
    ASSERT_EQ(result.segments().size(), 6u);
    // Words come in order and do not overlap. The tiny allowance absorbs floating-point rounding
    // in start plus duration.
    for (std::size_t i = 1; i < result.segments().size(); ++i)
        EXPECT_GE(result.segments()[i].timestamp,
                  result.segments()[i - 1].timestamp + result.segments()[i - 1].duration - 1e-9);
    EXPECT_NEAR(result.segments().front().timestamp, spoken.speechStart, 0.15);
    const auto& last = result.segments().back();
    EXPECT_NEAR(last.timestamp + last.duration, spoken.speechEnd, 0.15);
    // The duration is the end of the last word and not the length of the movie, which goes on for
    // about a second of silence.
    EXPECT_DOUBLE_EQ(result.clipDuration(), last.timestamp + last.duration);
    EXPECT_EQ(analysis().indexedWordCount(), 0u) << "transcribing indexes nothing";

    const auto clip = Platform::Core::Uuid::random();
    analysis().indexTranscription(clip, result.segments());
    // Indexing the same clip again has to replace its words; otherwise the search below would find
    // two hits.
    analysis().indexTranscription(clip, result.segments());
    // The search ignores case, while the hit keeps the text as transcribed.
    const auto hits = analysis().search("WORLD");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].clipID, clip);
    EXPECT_EQ(hits[0].segment.text, "world");
    analysis().removeClipFromIndex(clip);
    EXPECT_TRUE(analysis().search("world").empty());
    EXPECT_EQ(analysis().indexedWordCount(), 0u);
}

TEST_F(AIFeaturesAPITest, SpeechWithTheOpenLanguageModelIsWellFormed) {
    const SpokenPhrase spoken = speak(folder, "the weather is nice today");
    // Without a grammar the exact words are not predictable, so only the form of each segment is
    // checked: its characters, its times and its confidence range.
    const auto result = run(analysis().transcribe(spoken.movie, "en-US"));
    ASSERT_FALSE(result.segments().empty());
    for (const auto& segment : result.segments()) {
        EXPECT_FALSE(segment.text.empty());
        EXPECT_TRUE(std::all_of(segment.text.begin(), segment.text.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '\'';
        })) << segment.text;
        EXPECT_GE(segment.timestamp, 0.0);
        EXPECT_GT(segment.duration, 0.0);
        EXPECT_LE(segment.timestamp + segment.duration, 4.5);
        EXPECT_GE(segment.confidence, 0.0f);
        EXPECT_LE(segment.confidence, 1.0f);
    }
    const auto truncated = TestSupport::cutAtPacketBoundary(spoken.movie, folder / "cut.mp4");
    // Stream 1 is the sound, after the video. The check makes sure the cut really removed some of
    // it, since the next expectation would otherwise prove nothing.
    ASSERT_GT(truncated.packetsLost.at(1), 0) << "the cut takes sound away";
    // Incomplete sound has to raise an error and not return the words heard up to the cut.
    EXPECT_THROW(run(analysis().transcribe(truncated.movie, "en-US")), Platform::Media::MediaError);
}

}  // namespace
