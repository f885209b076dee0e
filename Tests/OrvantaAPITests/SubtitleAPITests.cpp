/*
 * Drives the subtitle facade through a real engine, from SRT files on disk to cues on a track and
 * back to text. Imports and edits go through run(), and their results are then read from the
 * facade's tracks and cues. Since those edits are commands, the tests also follow them through
 * undo and redo, where ids must stay the same. Failures are told apart: an unreadable file throws,
 * an unknown track gives a failed result, and in both cases nothing may be added.
 */
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/SubtitleAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "Platform/Core/FileError.h"
#include "RefusingRecorder.h"
#include "Support/TempDir.h"
#include "TimelineKit/SubtitleStyle.h"

namespace {

using namespace OrvantaAPI;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
using TimelineKit::SubtitleStyle;

// Three cues as another program writes them: CRLF line ends, a two-line cue, a byte-order mark.
const std::string threeCues =
    "\xEF\xBB\xBF"
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\nlines\r\n\r\n"
    "3\r\n00:00:05,250 --> 00:00:06,000\r\nBye\r\n";
// What the export writes for them: numbered from 1, LF line ends, no byte-order mark.
const std::string threeCuesExported =
    "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n\n"
    "3\n00:00:05,250 --> 00:00:06,000\nBye\n";

// Binary mode keeps the CRLF line ends and the byte-order mark exactly as given. The temporary
// stream is closed at the end of its statement, so the file is complete before the path is
// returned.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Reads the bytes without translating line ends, which the byte for byte comparison of exports
// depends on. A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SubtitleAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    SubtitleAPI& subtitles() { return engine->subtitles(); }
    /// Imports the file and returns the track it went to; a refusal fails the test.
    Uuid imported(std::filesystem::path file, std::optional<Uuid> trackID = std::nullopt) {
        const auto result = run(subtitles().importSRT(std::move(file), trackID));
        if (result.isFailure()) {
            // Records the failure without stopping the test, which goes on with a default Uuid.
            ADD_FAILURE() << result.error();
            return Uuid();
        }
        // A successful import carries the id of the track as its value; a value of another type
        // would make the cast throw.
        return std::any_cast<Uuid>(result.value());
    }
    TestSupport::TempDir folder;
};

TEST_F(SubtitleAPITests, ImportingAFileMakesATrackNamedAfterItWithItsCues) {
    const auto file = writeFile(folder.path() / "talk.srt", threeCues);
    const Uuid trackID = imported(file);

    ASSERT_EQ(subtitles().subtitleTracks().size(), 1u);
    const auto& track = subtitles().subtitleTracks().back();
    EXPECT_EQ(track->id(), trackID);
    // The name is the file's name without its extension.
    EXPECT_EQ(track->name(), "talk");
    ASSERT_EQ(track->cues().size(), 3u);
    EXPECT_EQ(track->cues()[0].text, "Hello");
    // The CRLF inside the two-line cue has become a single line feed.
    EXPECT_EQ(track->cues()[1].text, "Two\nlines");
    // 00:00:05,250 is exactly 21/4 s, so the milliseconds are held as a fraction with no rounding.
    EXPECT_EQ(track->cues()[2].startTime, Rational(21, 4));

    // Byte for byte, through the text and through the file.
    EXPECT_EQ(subtitles().formatSRT(trackID), threeCuesExported);
    const auto out = folder.path() / "out.srt";
    subtitles().exportSRT(trackID, out);
    EXPECT_EQ(readFile(out), threeCuesExported);
}

TEST_F(SubtitleAPITests, ImportingIntoAnExistingTrackAppendsThere) {
    Uuid trackID;
    run(subtitles().addSubtitleTrack("Captions", &trackID));
    const auto file = writeFile(folder.path() / "more.srt", threeCues);
    // The id that comes back is the one passed in, and the next check makes sure that no second
    // track named after the file appeared.
    EXPECT_EQ(imported(file, trackID), trackID);
    ASSERT_EQ(subtitles().subtitleTracks().size(), 1u);
    EXPECT_EQ(subtitles().subtitleTracks().front()->cues().size(), 3u);
}

TEST_F(SubtitleAPITests, BadImportsAddNothing) {
    // The byte E9 followed by a line feed is not valid UTF-8, although the cue is otherwise well
    // formed.
    const auto notUtf8 = writeFile(folder.path() / "latin1.srt", "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\n");
    EXPECT_THROW(run(subtitles().importSRT(notUtf8)), Platform::Core::FileError);
    EXPECT_THROW(run(subtitles().importSRT(folder.path() / "missing.srt")), Platform::Core::FileError);
    EXPECT_TRUE(subtitles().subtitleTracks().empty());

    const auto file = writeFile(folder.path() / "talk.srt", threeCues);
    const Uuid nowhere = Uuid::random();
    // The refusal is the answer, not an exception.
    const auto refused = run(subtitles().importSRT(file, nowhere));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.error().message(), "Subtitle track not found: " + nowhere.string());
    EXPECT_TRUE(subtitles().subtitleTracks().empty());
    // Neither the two exceptions nor the refusal may leave an undo step behind; nothing else in
    // this test could have made one.
    EXPECT_FALSE(engine->dispatcher().canUndo());
}

TEST_F(SubtitleAPITests, AnImportIsOneUndoStep) {
    const auto file = writeFile(folder.path() / "talk.srt", threeCues);
    const auto steps = engine->undoCoordinator().undoSteps().size();
    const Uuid trackID = imported(file);
    // Making the track and adding its three cues count as one step together, so a single undo
    // removes both.
    EXPECT_EQ(engine->undoCoordinator().undoSteps().size(), steps + 1);
    EXPECT_EQ(engine->editing().undoDescription(), "Import Subtitles");
    ASSERT_TRUE(run(engine->editing().undo()));
    EXPECT_TRUE(subtitles().subtitleTracks().empty());
    ASSERT_TRUE(run(engine->editing().redo()));
    ASSERT_EQ(subtitles().subtitleTracks().size(), 1u);
    // Redo restores the track under its first id, which the second import below relies on when it
    // names that track.
    EXPECT_EQ(subtitles().subtitleTracks().front()->id(), trackID);
    EXPECT_EQ(subtitles().subtitleTracks().front()->cues().size(), 3u);

    // Into an existing track: the cues alone are the step.
    const auto more = writeFile(folder.path() / "more.srt", threeCues);
    imported(more, trackID);
    EXPECT_EQ(subtitles().subtitleTracks().front()->cues().size(), 6u);
    // Takes back only the second import's three cues, 6 down to 3, and leaves the track in place.
    ASSERT_TRUE(run(engine->editing().undo()));
    EXPECT_EQ(subtitles().subtitleTracks().front()->cues().size(), 3u);
}

// The import is one command that carries the decoded cues, so whatever listens on the bus sees it; refused there,
// it adds nothing.
TEST_F(SubtitleAPITests, AnImportIsOneCommandCarryingTheCues) {
    auto recorder = std::make_shared<OrvantaAPITesting::RefusingRecorder>();
    engine->dispatcher().addMiddleware(recorder);
    const auto file = writeFile(folder.path() / "talk.srt", threeCues);
    EXPECT_TRUE(run(subtitles().importSRT(file)).isFailure());
    // The recorder notes each command it sees and refuses it. A single entry shows that no
    // separate command is sent to make the track.
    ASSERT_EQ(recorder->seen.size(), 1u);
    // The cast is to a reference, so a command of any other type throws and fails the test.
    const auto& import = dynamic_cast<const ImportSubtitlesCommand&>(*recorder->seen.front());
    EXPECT_EQ(import->newTrackName, "talk");
    ASSERT_EQ(import->cues.size(), 3u);
    EXPECT_EQ(import->cues[1].text, "Two\nlines");
    EXPECT_EQ(import->cues[2].startTime, Rational(21, 4));
    EXPECT_TRUE(subtitles().subtitleTracks().empty());
}

TEST_F(SubtitleAPITests, AddsCarryTheStyleAndUndoRedoKeepsIds) {
    Uuid trackID, cueID;
    run(subtitles().addSubtitleTrack("Captions", &trackID));
    SubtitleStyle plain("Inter", 30, {1, 1, 0, 1}, TimelineKit::SubtitlePosition::top,
                        TimelineKit::SubtitleAlignment::left, true, false);
    run(subtitles().addSubtitleCue(trackID, "Hi", Rational(1, 1), Rational(2, 1), plain, &cueID));

    // A cue covers its start but not its end: this one, from 1 s to 2 s, is found at 1 s and no
    // longer at 2 s.
    const auto cue = subtitles().cue(Rational(1, 1), trackID);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->id, cueID);
    EXPECT_EQ(cue->style.fontName, "Inter");
    EXPECT_FALSE(cue->style.backgroundColor);  // no box sent, none made
    EXPECT_EQ(cue->style.position, TimelineKit::SubtitlePosition::top);
    EXPECT_TRUE(cue->style.isBold);
    EXPECT_FALSE(subtitles().cue(Rational(2, 1), trackID));  // the end is outside

    // The record sent has no background fields at all.
    const auto entries = engine->dispatcher().undoEntries();
    // The newest undo entry is the command that added the cue, so its JSON shows what was sent for
    // the style.
    const auto json = entries.back().command->toJson();
    EXPECT_EQ(Platform::Core::Json::optionalKey(json, "bgColorR"), nullptr);

    ASSERT_TRUE(undo());
    EXPECT_FALSE(subtitles().cue(Rational(1, 1), trackID));
    ASSERT_TRUE(redo());
    ASSERT_TRUE(subtitles().cue(Rational(1, 1), trackID));
    EXPECT_EQ(subtitles().cue(Rational(1, 1), trackID)->id, cueID);
}

TEST_F(SubtitleAPITests, AnUpdateWithOnlyATextKeepsTheRest) {
    Uuid trackID, cueID;
    run(subtitles().addSubtitleTrack("Captions", &trackID));
    run(subtitles().addSubtitleCue(trackID, "Before", Rational(1, 1), Rational(3, 1), SubtitleStyle::defaultStyle(),
                                   &cueID));
    // Each nullopt means that the field stays as it is; here these are the start, the end and the
    // style.
    run(subtitles().updateSubtitleCue(trackID, cueID, "After", std::nullopt, std::nullopt, std::nullopt));
    const auto cue = subtitles().cue(Rational(2, 1), trackID);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->text, "After");
    EXPECT_EQ(cue->startTime, Rational(1, 1));
    EXPECT_EQ(cue->endTime, Rational(3, 1));
    EXPECT_EQ(cue->style.fontName, SubtitleStyle::defaultStyle().fontName);
    // The default style has a background colour. An update that rebuilt the style from missing
    // fields would lose it.
    EXPECT_TRUE(cue->style.backgroundColor);
}

TEST_F(SubtitleAPITests, UnknownTracksWriteNothing) {
    const auto out = folder.path() / "none.srt";
    subtitles().exportSRT(Uuid::random(), out);
    // An unknown track does not even leave an empty file, and none of these three calls throws.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(subtitles().formatSRT(Uuid::random()), "");
    EXPECT_FALSE(subtitles().cue(Rational(0, 1), Uuid::random()));
}

}  // namespace
