// SubRip text and files: time codes, the reading corpus (line ends, byte-order mark, separators,
// position settings, bad blocks), the writer's rules, and the files in the shared test data.

#include "Support/TempDir.h"
#include "SubRipTestSupport.h"
#include "TimelineKit/SRTManager.h"
#include "TimelineKit/SubRipTimecode.h"

#include "Platform/Core/FileError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TimelineKit;
using TimelineKit::Testing::Timed;
using TimelineKit::Testing::timed;

namespace {

// Checks how SubRip text is read and written, from single time codes up to whole files on disk.
// Tables of inputs run through SubRipTimecode and SRTManager, and cues are compared as start and
// end in milliseconds plus text, which leaves their random ids out of the comparison. What the
// writer produces is spelled out as exact text and then parsed again, so reader and writer are
// held to the same rules. Tests that need files work in a temporary folder of their own, except
// the last, which reads the shared test data and is skipped where that folder is absent.
SubtitleCue cue(Rational start, Rational end, std::string text) {
    return SubtitleCue(Uuid::random(), std::move(text), start, end, SubtitleStyle::defaultStyle());
}

// Gives exact seconds as a fraction, so ms(2'500) is 2500/1000 with no floating-point rounding
// that could shift a time by a millisecond.
Rational ms(std::int64_t count) { return Rational(count, 1000); }

TEST(SubRipTimecode, ReadsAsATable) {
    struct Case {
        const char* code;
        // No value means that the code is refused, which is different from a code that reads as
        // zero.
        std::optional<std::int64_t> expected;
    };
    // Fraction digits count from the tenths: "4" is 400 ms, "08" is 80 ms, and digits after the
    // third are dropped, so ",0005" adds nothing. "1:2:3,4" is 3600 + 120 + 3 seconds and 400 ms,
    // or 3'723'400; "00:75:90,000" is 4500 + 90 seconds. With the same number in all three fields,
    // each unit is worth 3661 seconds, hence the factor 3'661'000. Refused are codes without
    // exactly three fields, and fields that are empty, signed, not digits, or preceded by a space.
    const Case cases[] = {
        {"00:00:01,500", 1'500},
        {"00:00:01.5", 1'500},
        {"1:2:3,4", 3'723'400},
        {"00:00:01,0005", 1'000},
        {"00:00:01", 1'000},
        {"00:00:01,", 1'000},
        {"00:00:01,abc", 1'000},  // an unreadable fraction counts as no milliseconds
        {"00:01:39", 99'000},
        {"00:02:04,08", 124'080},
        {"00:75:90,000", 4'590'000},  // minutes and seconds above 59 are added up
        {"00:00:01.500.7", 1'500},
        {"999999999:999999999:999999999,999", 999'999'999LL * 3'661'000 + 999},
        {"1000000000:00:00,000", std::nullopt},  // a field beyond the bound
        {"99999999999999999999:00:00,000", std::nullopt},
        {"00:01,000", std::nullopt},
        {"00:00:00:01,000", std::nullopt},
        {"-1:00:00,000", std::nullopt},
        {"+1:00:00,000", std::nullopt},
        {"00:00:-1,-500", std::nullopt},
        {" 00:00:01,000", std::nullopt},
        {"00::01,000", std::nullopt},
        {"", std::nullopt},
        {"aa:bb:cc", std::nullopt},
    };
    // The code is printed with a failure, because the rows have no names, and the remaining rows
    // still run.
    for (const auto& c : cases) EXPECT_EQ(SubRipTimecode::parse(c.code), c.expected) << c.code;
}

TEST(SubRipTimecode, WritesAndTruncatesAsATable) {
    EXPECT_EQ(SubRipTimecode::format(1'500), "00:00:01,500");
    // 360'000'000 ms is 100 hours: the hour field grows past two digits instead of wrapping.
    EXPECT_EQ(SubRipTimecode::format(360'000'000), "100:00:00,000");
    // The largest written code has minutes and seconds of at most 59, so it lies below the largest
    // value the reader accepts in the table above.
    EXPECT_EQ(SubRipTimecode::format(SubRipTimecode::maxWrittenMilliseconds), "999999999:59:59,999");
    // The upper limit of the writer must stay within the reader's bound for a field, or the
    // longest codes could be written but not read.
    EXPECT_EQ(SubRipTimecode::parse(SubRipTimecode::format(SubRipTimecode::maxWrittenMilliseconds)),
              SubRipTimecode::maxWrittenMilliseconds);
    // 1/3 s is 333.33 ms and loses its fraction. The negative case goes towards zero as well, to
    // -333 and not down to -334.
    EXPECT_EQ(SubRipTimecode::milliseconds(Rational(1, 3)), 333);
    EXPECT_EQ(SubRipTimecode::milliseconds(Rational(-1, 3)), -333);
    EXPECT_EQ(SubRipTimecode::milliseconds(Rational(1001, 1000)), 1'001);
    EXPECT_EQ(SubRipTimecode::milliseconds(Rational::invalid()), std::nullopt);
    // INT64_MAX seconds would need a thousand times the 64-bit range in milliseconds, so the
    // result is empty and not a wrapped number.
    EXPECT_EQ(SubRipTimecode::milliseconds(Rational(INT64_MAX, 1)), std::nullopt);
}

TEST(SRTManager, ReadingCorpusAsATable) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Timed> expected;
    };
    const std::string two = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n";
    // The common result of the cases that differ only in line ends, separators, numbering or
    // skipped blocks: those differences must leave no trace in the cues.
    const std::vector<Timed> twoCues{{1'000, 2'000, "One"}, {3'000, 4'000, "Two"}};
    // A bad block costs only itself, and reading resumes after the next blank line. In "bad blocks
    // between good ones", block 2 has no time line, block 3 has no end time and block 5 has times
    // but no text, so only blocks 1 and 4 give cues. The reader neither sorts nor checks ranges: a
    // cue from 5'000 to 1'000 is kept, although the writer would leave it out. Spaces and tags
    // within the text lines belong to the text.
    const Case cases[] = {
        {"plain", two, twoCues},
        {"CRLF", "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n",
         twoCues},
        {"lone CR", "1\r00:00:01,000 --> 00:00:02,000\rOne\r\r2\r00:00:03,000 --> 00:00:04,000\rTwo\r", twoCues},
        {"byte-order mark", "\xEF\xBB\xBF" + two, twoCues},
        {"separator of spaces and tabs",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\n \t \n2\n00:00:03,000 --> 00:00:04,000\nTwo", twoCues},
        {"several blank lines and leading ones", "\n\n\n" + two + "\n\n\n", twoCues},
        {"position settings",
         "1\n00:00:01,000 --> 00:00:02,000 X1:100 X2:600 Y1:20 Y2:50\nOne\n",
         {{1'000, 2'000, "One"}}},
        {"arrow without spaces, tabs around", "1\n00:00:01,000-->\t00:00:02,000\nOne\n", {{1'000, 2'000, "One"}}},
        {"no number lines", "00:00:01,000 --> 00:00:02,000\nOne\n\n00:00:03,000 --> 00:00:04,000\nTwo\n", twoCues},
        {"multi-line text kept unchanged",
         "1\n00:00:01,000 --> 00:00:02,000\n  indented\n<i>two</i> \n",
         {{1'000, 2'000, "  indented\n<i>two</i> "}}},
        {"negative times make a bad block that is skipped", "1\n00:00:-1,-500 --> 00:00:02,000\nBad\n\n" + two,
         twoCues},
        {"bad blocks between good ones",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\nno time line\nx\n\n3\n00:00:05,000 --> \nx\n\n4\n"
         "00:00:03,000 --> 00:00:04,000\nTwo\n\n5\n00:00:06,000 --> 00:00:07,000\n",
         twoCues},
        {"overflowing fields", "1\n99999999999:00:00,000 --> 00:00:02,000\nBad\n\n" + two, twoCues},
        {"end before start is kept", "1\n00:00:05,000 --> 00:00:01,000\nBack\n", {{5'000, 1'000, "Back"}}},
        {"file order kept",
         "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n1\n00:00:01,000 --> 00:00:02,000\nOne\n",
         {{3'000, 4'000, "Two"}, {1'000, 2'000, "One"}}},
        {"empty", "", {}},
        {"only blank lines", "\n \n\r\n\t\n", {}},
    };
    const SRTManager manager;
    for (const auto& c : cases) EXPECT_EQ(timed(manager.parseSRT(c.text)), c.expected) << c.name;
}

TEST(SRTManager, ReadCuesGetNewIdsAndTheDefaultStyle) {
    const auto cues =
        SRTManager().parseSRT("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:01,000 --> 00:00:02,000\nA\n");
    ASSERT_EQ(cues.size(), 2u);
    // The two blocks differ only in their number line, so equal content must not lead to equal
    // ids.
    EXPECT_NE(cues[0].id, cues[1].id);
    EXPECT_EQ(cues[0].style.fontName, SubtitleStyle::defaultStyle().fontName);
    EXPECT_EQ(cues[0].startTime, Rational(1, 1));
}

TEST(SRTManager, WritesInStartOrderAndSkipsWhatCannotBeReadBack) {
    // Five of these twelve cues can be written. A negative start is raised to zero if the end is
    // still positive. The "Empty once truncated" cue runs from about 1000.02 to 1000.03 ms, and
    // both ends become 1000, which leaves no length. Two cues start at 1'000 and must keep their
    // list order, even though the second one ends earlier.
    const std::vector<SubtitleCue> cues{
        cue(ms(3'000), ms(4'000), "Third\r\n\r\nafter a blank line\n \nand a line of spaces"),
        cue(ms(1'000), ms(2'000), "First"),
        cue(ms(1'000), ms(1'500), "Same start, later in the list"),
        cue(ms(-1'500), ms(500), "Negative start"),
        cue(ms(5'000), ms(4'000), "Backwards"),
        cue(ms(6'000), ms(6'000), "Empty range"),
        cue(Rational(60001, 60000), Rational(60002, 60000), "Empty once truncated"),
        cue(ms(-3'000), ms(-1'000), "Wholly negative"),
        cue(ms(7'000), ms(8'000), " \n\n"),
        cue(Rational::invalid(), ms(1'000), "Invalid time"),
        cue(ms(0), Rational(INT64_MAX, 1), "Beyond the time-code range"),
        cue(ms(9'000), Rational(10'001, 1000), "Kept\rCR"),
    };
    // Numbers count the cues written, not their places in the list. Blank lines within a text are
    // dropped, since a blank line ends a block and the rest of the text would be lost on reading.
    // A lone CR becomes a line end, and no blank line follows the last cue.
    const std::string expected =
        "1\n00:00:00,000 --> 00:00:00,500\nNegative start\n\n"
        "2\n00:00:01,000 --> 00:00:02,000\nFirst\n\n"
        "3\n00:00:01,000 --> 00:00:01,500\nSame start, later in the list\n\n"
        "4\n00:00:03,000 --> 00:00:04,000\nThird\nafter a blank line\nand a line of spaces\n\n"
        "5\n00:00:09,000 --> 00:00:10,001\nKept\nCR\n";
    const SRTManager manager;
    EXPECT_EQ(manager.formatSRT(cues), expected);
    EXPECT_EQ(manager.formatSRT({}), "");

    // These are the values after clamping and clean-up, not those of the original cues: the reader
    // returns exactly what the text holds.
    const std::vector<Timed> readBack{{0, 500, "Negative start"},
                                      {1'000, 2'000, "First"},
                                      {1'000, 1'500, "Same start, later in the list"},
                                      {3'000, 4'000, "Third\nafter a blank line\nand a line of spaces"},
                                      {9'000, 10'001, "Kept\nCR"}};
    EXPECT_EQ(timed(manager.parseSRT(expected)), readBack);
}

TEST(SRTManager, ExportAndImportFiles) {
    TestSupport::TempDir dir;
    const SRTManager manager;
    const auto path = dir / "out.srt";
    manager.exportSRT({cue(ms(1'000), ms(2'500), "Hello\nWorld")}, path);
    EXPECT_EQ(TestSupport::readFile(path), "1\n00:00:01,000 --> 00:00:02,500\nHello\nWorld\n");
    EXPECT_EQ(timed(manager.importSRT(path)), (std::vector<Timed>{{1'000, 2'500, "Hello\nWorld"}}));

    // A failed write leaves the old file whole.
    const auto folder = dir / "folder.srt";
    // A folder that already has the target's name makes the write fail at its destination.
    std::filesystem::create_directory(folder);
    EXPECT_THROW(manager.exportSRT({}, folder), Platform::Core::FileError);
    // A missing parent folder is reported as an error; the export does not create it.
    EXPECT_THROW(manager.exportSRT({}, dir / "missing" / "x.srt"), Platform::Core::FileError);
    EXPECT_EQ(TestSupport::readFile(path), "1\n00:00:01,000 --> 00:00:02,500\nHello\nWorld\n");
}

/// `codePoints` as UTF-32 with its byte-order mark.
std::string utf32(const std::u32string& codePoints, bool littleEndian) {
    std::string bytes;
    // The mark U+FEFF goes first, then each code point as four bytes, lowest byte first for
    // little-endian. U+00E9 becomes E9 00 00 00, or 00 00 00 E9 in big-endian. The little-endian
    // mark is FF FE 00 00, which begins like the UTF-16LE mark FF FE, so a reader has to tell the
    // two apart.
    for (const char32_t c : U"\uFEFF" + codePoints)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(char((std::uint32_t(c) >> (littleEndian ? 8 * k : 8 * (3 - k))) & 0xFF));
    return bytes;
}

TEST(SRTManager, UTF32FilesReadLikeUTF8) {
    TestSupport::TempDir dir;
    const SRTManager manager;
    // The text has one character of two UTF-8 bytes and one beyond U+FFFF that takes four, so the
    // conversion is tested past plain ASCII.
    const std::u32string text =
        U"1\n00:00:01,000 --> 00:00:02,500\nCaf\u00E9 \U0001F3AC\n\n2\n00:00:03,000 --> 00:00:04,000\nNext\n";
    const std::vector<Timed> expected{{1'000, 2'500, "Caf\xC3\xA9 \xF0\x9F\x8E\xAC"}, {3'000, 4'000, "Next"}};
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "UTF-32LE" : "UTF-32BE");
        const auto path = dir / "utf32.srt";
        TestSupport::writeFile(path, utf32(text, littleEndian));
        EXPECT_EQ(timed(manager.importSRT(path)), expected);
        // A last code unit cut short is refused, never read as an empty list.
        auto cut = utf32(text, littleEndian);
        // The length is no longer a multiple of four, which leaves three bytes of the last line
        // end.
        cut.pop_back();
        TestSupport::writeFile(path, cut);
        // The exception is caught by hand because its message is checked too; the failure line is
        // reached only if nothing was thrown.
        try {
            manager.importSRT(path);
            ADD_FAILURE() << "a cut UTF-32 file was read";
        } catch (const Platform::Core::FileError& error) {
            EXPECT_NE(std::string(error.what()).find("UTF-32"), std::string::npos) << error.what();
        }
    }
}

TEST(SRTManager, ImportRefusals) {
    TestSupport::TempDir dir;
    const SRTManager manager;
    EXPECT_THROW(manager.importSRT(dir / "missing.srt"), Platform::Core::FileError);
    EXPECT_THROW(manager.importSRT(dir.path()), Platform::Core::FileError);

    // In UTF-8 the byte E9 opens a three-byte sequence, but a line end follows it here, so the
    // text cannot be valid UTF-8.
    TestSupport::writeFile(dir / "latin1.srt", "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\n");
    try {
        manager.importSRT(dir / "latin1.srt");
        ADD_FAILURE() << "Latin-1 text was read";
    } catch (const Platform::Core::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("not UTF-8"), std::string::npos) << error.what();
    }

    // One byte over the limit: a sparse file, so nothing large is written.
    const auto big = dir / "big.srt";
    { std::ofstream out(big, std::ios::binary); }
    // resize_file works on an existing file, which is why the stream above creates it and is
    // closed by the end of its scope first.
    std::filesystem::resize_file(big, SRTManager::maxFileBytes + 1);
    try {
        manager.importSRT(big);
        ADD_FAILURE() << "an oversized file was read";
    } catch (const Platform::Core::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("larger than 64 MiB"), std::string::npos) << error.what();
    }
}

TEST(SRTManager, ReadsTheSharedSubRipFiles) {
    const auto folder = TestSupport::sharedTestDataDir() / "srt";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared SubRip files at " << folder;
    const SRTManager manager;
    // Both of the next two files must give exactly these cues, whether or not their blocks carry
    // numbers.
    const std::vector<Timed> numbered{
        {99'000, 101'040, "(deep rumbling)"},
        {124'080, 127'120, "MAN:\nHow did we end up here?"},
        {132'160, 135'200, "This place is horrible."},
        {140'240, 142'280, "Smells like balls."},
        {148'320, 151'360, "We don't belong\nin this shithole."},
        {151'400, 153'440, "(computer playing\nelectronic melody)"},
    };
    EXPECT_EQ(timed(manager.importSRT(folder / "astisub_example-in.srt")), numbered);
    EXPECT_EQ(timed(manager.importSRT(folder / "astisub_missing-sequence-in.srt")), numbered);

    // UTF-16LE with a byte-order mark: the same cues, with commas before the fractions.
    const auto utf16 = timed(manager.importSRT(folder / "astisub_example-in-non-utf8.srt"));
    // The size is asserted, not just expected, because the next line indexes into the list.
    ASSERT_EQ(utf16.size(), 6u);
    EXPECT_EQ(utf16[1], numbered[1]);

    const auto carriageReturns = timed(manager.importSRT(folder / "astisub_example-in-carriage-return.srt"));
    ASSERT_EQ(carriageReturns.size(), 3u);
    EXPECT_EQ(carriageReturns[0],
              (Timed{0, 3'766, "Did one of the last stories strike you as\nmore interesting than the other?"}));
    EXPECT_EQ(carriageReturns[1].text, "That's true. You don\u2019t often find 632\npieces of gum stuck on a sidewalk");

    const auto styled = timed(manager.importSRT(folder / "astisub_example-in-styled.srt"));
    ASSERT_EQ(styled.size(), 10u);
    // Tags come through as plain text, and so does the entity &lt; further down: the reader
    // neither interprets nor decodes markup.
    EXPECT_EQ(styled[0], (Timed{17'985, 20'521, "<font color=\"#00ff00\"><b>[instrumental music]</b></font>"}));
    EXPECT_EQ(styled[6], (Timed{480'000, 540'000, "<i>Test with multi line italics\nTerminated on the next line</i>"}));
    EXPECT_EQ(styled[7], (Timed{540'000, 600'000, "<i>Unterminated styles"}));       // no text after a blank line
    EXPECT_EQ(styled[9], (Timed{720'000, 780'000, "<i>x</i>^3 * <i>x</i> = 100"}));  // no line end at the end

    const auto entities = timed(manager.importSRT(folder / "astisub_example-in-html-entities.srt"));
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[2], (Timed{6'331, 9'675, "there are other &lt; worlds than these."}));

    // Everything read writes and reads back the same.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // This loop takes in every entry of the folder. A file added there must import without an
        // error, and its cues must pass the writer unchanged: in start order, not negative, with a
        // positive length and no blank lines in the text.
        const auto cues = manager.importSRT(entry.path());
        EXPECT_EQ(timed(manager.parseSRT(manager.formatSRT(cues))), timed(cues)) << entry.path();
    }
}

}  // namespace
