// Reading LUT files: the shared files written by other programs, and hostile text.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "EffectsEngine/LUTLoader.h"
#include "Support/TempDir.h"

namespace {

using EffectsEngine::LUTData;
using EffectsEngine::LUTEntry;
using EffectsEngine::LUTError;
using EffectsEngine::LUTLoader;
namespace fs = std::filesystem;

// The name keeps its extension, because load picks the parser by it: the same shared folder serves
// the .cube and the .3dl tests.
fs::path sharedLut(const std::string& name) { return TestSupport::sharedTestDataDir() / "lut" / name; }

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body and
// ahead of the first load; inside a helper it would only leave the helper. A checkout that lacks
// the folder then reports skipped tests, not failed ones.
#define SKIP_WITHOUT_SHARED_LUTS()                                   \
    if (!fs::is_directory(TestSupport::sharedTestDataDir() / "lut")) \
    GTEST_SKIP() << "no shared LUT files under " << TestSupport::sharedTestDataDir()

// The tolerance absorbs float rounding yet stays well below one sixteen-bit step (1/65535 is about
// 1.5e-5), so a value read one code too high or too low still fails. The checks are non-fatal, so
// one wrong entry reports all of its wrong channels.
void expectEntry(const LUTEntry& entry, float r, float g, float b) {
    EXPECT_NEAR(entry.r, r, 1e-6);
    EXPECT_NEAR(entry.g, g, 1e-6);
    EXPECT_NEAR(entry.b, b, 1e-6);
}

TEST(LUTLoaderSharedFiles, OneDimensionalCubeWithPerChannelDomain) {
    SKIP_WITHOUT_SHARED_LUTS();
    const LUTData lut = LUTLoader().load(sharedLut("ocio_iridas_1d.cube"));
    EXPECT_FALSE(lut.hasCube());
    // Fatal checks, because the lines below index the shaper directly: with a shorter table,
    // shaper[4] would read past its end.
    ASSERT_EQ(lut.shaperSize, 5);
    ASSERT_EQ(lut.shaper.size(), 5u);
    // Negative values and values above 1 must come through as written; clamping to 0…1 would turn
    // this entry into 0, 0, 0.
    expectEntry(lut.shaper[0], -1, -2, -3);
    expectEntry(lut.shaper[4], 1, 2.1f, 3.2f);
    // Exact comparison works here since small whole numbers have exact float forms. The bounds
    // differ per channel (red -2…2, green 1…2, blue 0…1), so swapped channels or a single shared
    // range would show.
    EXPECT_EQ(lut.shaperDomain.minimum, (std::array<float, 3>{-2, 1, 0}));
    EXPECT_EQ(lut.shaperDomain.maximum, (std::array<float, 3>{2, 2, 1}));
}

TEST(LUTLoaderSharedFiles, ThreeDimensionalCubeWithTitleAndDomain) {
    SKIP_WITHOUT_SHARED_LUTS();
    const LUTData lut = LUTLoader().load(sharedLut("ocio_iridas_3d.cube"));
    EXPECT_EQ(lut.title, "A test 3D-LUT.");
    ASSERT_EQ(lut.size, 2);
    EXPECT_FALSE(lut.hasShaper());
    // With an edge of 2, the row for (r, g, b) is r + 2g + 4b counted from 0: (1, 0, 0) is the
    // second row and (0, 1, 0) the third. Reading blue as fastest would leave (1, 1, 1) right,
    // which is why the corners between are checked too.
    expectEntry(lut.at(1, 0, 0), 2, 0, 0);  // red fastest
    expectEntry(lut.at(0, 1, 0), 0, 2, 0);
    expectEntry(lut.at(1, 1, 1), 2, 2, 2);
    EXPECT_EQ(lut.domain.minimum, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(lut.domain.maximum, (std::array<float, 3>{2, 2, 1}));
}

TEST(LUTLoaderSharedFiles, ShaperAndCubeInOneFileWithInputRanges) {
    SKIP_WITHOUT_SHARED_LUTS();
    const LUTData lut = LUTLoader().load(sharedLut("ocio_resolve_1d3d.cube"));
    ASSERT_EQ(lut.shaperSize, 6);
    ASSERT_EQ(lut.size, 3);
    // Both tables are checked at their first and last entries: a row given to the wrong table
    // would shift the start of one or the end of the other.
    expectEntry(lut.shaper[0], 3.3f, 3.4f, 3.5f);
    expectEntry(lut.shaper[5], 0, 0, 0);
    expectEntry(lut.at(0, 0, 0), 1.1f, 1.1f, 1.1f);
    expectEntry(lut.at(1, 0, 0), 0.5f, 1, 1);
    expectEntry(lut.at(2, 2, 2), 0, 0, 0);
    // The shaper and the cube keep separate input ranges, -1…3 and 0…4 here, so one range applied
    // to both tables fails on one of these pairs.
    EXPECT_EQ(lut.shaperDomain.minimum, (std::array<float, 3>{-1, -1, -1}));
    EXPECT_EQ(lut.shaperDomain.maximum, (std::array<float, 3>{3, 3, 3}));
    EXPECT_EQ(lut.domain.minimum, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(lut.domain.maximum, (std::array<float, 3>{4, 4, 4}));
}

TEST(LUTLoaderSharedFiles, ThreeDLWithDeclaredTwelveBitsIsTransposedFromBlueFastest) {
    SKIP_WITHOUT_SHARED_LUTS();
    const LUTData lut = LUTLoader().load(sharedLut("ocio_discreet-3d-lut.3dl"));
    ASSERT_EQ(lut.size, 17);
    // 17 × 17 × 17 = 4913 entries.
    ASSERT_EQ(lut.entries.size(), 4913u);
    // The file's first rows are (0,0,0) → "17 17 17" and (0,0,1) → "0 0 68": blue moves first.
    expectEntry(lut.at(0, 0, 0), 17 / 4095.0f, 17 / 4095.0f, 17 / 4095.0f);
    // Twelve bits scale by 4095, the largest code, not 4096. Left in file order, this second row
    // would turn up at (1, 0, 0), as the second row of a .cube does.
    expectEntry(lut.at(0, 0, 1), 0, 0, 68 / 4095.0f);
}

TEST(LUTLoaderSharedFiles, HeaderlessThreeDLInfersSixteenBits) {
    SKIP_WITHOUT_SHARED_LUTS();
    const LUTData lut = LUTLoader().load(sharedLut("ocio_crosstalk.3dl"));
    ASSERT_EQ(lut.size, 17);
    // 2374 alone would fit in twelve bits. The depth has to come from the table as a whole, where
    // values such as 42060 exceed 4095, so scaling cannot start before the largest value is known.
    expectEntry(lut.at(0, 0, 1), 0, 0, 2374 / 65535.0f);
    expectEntry(lut.at(16, 16, 16), 25616 / 65535.0f, 35585 / 65535.0f, 42060 / 65535.0f);
}

TEST(LUTLoaderSharedFiles, TruncatedFileFailsNamingFileAndLastLine) {
    SKIP_WITHOUT_SHARED_LUTS();
    try {
        LUTLoader().load(sharedLut("ocio_error_truncated_file.3dl"));
        FAIL() << "a truncated table loaded";
    } catch (const LUTError& error) {
        EXPECT_EQ(error.kind(), LUTError::Kind::invalidFormat);
        const std::string message = error.what();
        // 375 counts lines of the file and 369 counts table rows; the two differ because lines
        // that are not table rows still count towards the position.
        EXPECT_NE(message.find("ocio_error_truncated_file.3dl:375:"), std::string::npos) << message;
        EXPECT_NE(message.find("expected 4913 rows"), std::string::npos) << message;
        EXPECT_NE(message.find("got 369"), std::string::npos) << message;
    }
}

struct HostileCase {
    const char* name;
    const char* format;  // "cube" or "3dl"
    // Owns its characters, since many texts are built at run time by cat and rows; the other
    // members point at string literals, which outlive the table.
    std::string text;
    const char* expected;  // part of the message, line number included where there is one
};

/// Parts joined (built by appending, which GCC 12's bounds check accepts where `+` chains warn).
std::string cat(std::initializer_list<std::string_view> parts) {
    // The views may point into temporaries such as the result of rows(); those live until the end
    // of the calling expression, and the characters are copied here before that.
    std::string text;
    for (const auto part : parts) text.append(part);
    return text;
}

// The newline is added here, so callers pass a bare row. A table for a cube of edge 2 needs 8
// rows, for edge 3 it needs 27.
std::string rows(int count, const char* row) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(row) + "\n";
    return text;
}

TEST(LUTLoaderHostileText, RefusedWithTheLineAndCause) {
    const HostileCase cases[] = {
        {"empty cube", "cube", "", "x: no LUT_1D_SIZE or LUT_3D_SIZE"},
        {"rows before a size", "cube", "0 0 0\n", "x:1: table rows before a size"},
        {"size one", "cube", "LUT_3D_SIZE 1\n0 0 0\n", "x:1: size 1 outside 2…128"},
        {"size too large", "cube", "LUT_3D_SIZE 129\n", "x:1: size 129 outside"},
        {"size beyond int64", "cube", "LUT_3D_SIZE 99999999999999999999999\n", "x:1: not an integer"},
        {"negative shaper size", "cube", "LUT_1D_SIZE -4\n", "x:1: size -4 outside 2…65536"},
        {"size without number", "cube", "LUT_3D_SIZE\n", "x:1: LUT_3D_SIZE takes one number"},
        {"two numbers in a row", "cube", "LUT_3D_SIZE 2\n0 0\n", "x:2: expected three numbers, got 2"},
        {"four numbers in a row", "cube", "LUT_3D_SIZE 2\n0 0 0 1\n", "x:2: expected three numbers, got 4"},
        {"word in a row", "cube", "LUT_3D_SIZE 2\n0 zero 0\n", "x:2: not a number: \"zero\""},
        {"nan", "cube", "LUT_3D_SIZE 2\n0 nan 0\n", "x:2: not a number"},
        // A row that starts with a non-finite value is refused where it stands, not passed over as a keyword.
        {"nan first", "cube", cat({"LUT_3D_SIZE 2\n", "nan 0 0\n", rows(8, "0 0 0")}), "x:2: not a number: \"nan\""},
        {"inf first", "cube", cat({"LUT_3D_SIZE 2\n", rows(3, "0 0 0"), "INF 1 1\n", rows(4, "0 0 0")}),
         "x:5: not a number: \"INF\""},
        {"overflowing number", "cube", "LUT_3D_SIZE 2\n0 1e999 0\n", "x:2: not a number"},
        {"a point alone", "cube", "LUT_3D_SIZE 2\n0 . 0\n", "x:2: not a number: \".\""},
        {"a point before an exponent", "cube", "LUT_3D_SIZE 2\n0 .e3 0\n", "x:2: not a number: \".e3\""},
        {"one row short", "cube", cat({"LUT_3D_SIZE 2\n", rows(7, "0 0 0")}), "x:8: expected 8 table rows, got 7"},
        {"one row over", "cube", cat({"LUT_3D_SIZE 2\n", rows(9, "0 0 0")}), "x:10: more table rows than"},
        {"size after rows", "cube", "LUT_1D_SIZE 2\n0 0 0\nLUT_3D_SIZE 2\n", "x:3: a size after the table rows"},
        {"inverted domain", "cube", cat({"LUT_3D_SIZE 2\nDOMAIN_MIN 1 0 0\nDOMAIN_MAX 0 1 1\n", rows(8, "0 0 0")}),
         "x: a domain whose minimum is not below its maximum"},
        {"short domain", "cube", "DOMAIN_MIN 0 0\n", "x:1: DOMAIN_MIN takes three numbers"},
        {"binary garbage", "cube", cat({"LUT_3D_SIZE 2\n", "\x01\xff\xfe", " 0 0\n"}), "x:2: not a number"},
        {"empty 3dl", "3dl", "", "x: 0 rows do not make a cube"},
        {"26 rows without mesh", "3dl", rows(26, "0 0 0"), "x: 26 rows do not make a cube"},
        {"decreasing mesh", "3dl", "0 64 32 1023\n", "x:1: the input mesh does not increase"},
        {"second mesh line", "3dl", "0 1 2 3\n0 1 2 3\n", "x:2: expected three integers, got 4"},
        {"decimal in a 3dl row", "3dl", "0.5 0 0\n", "x:1: not an integer"},
        {"negative value", "3dl", "-1 0 0\n", "x:1: a value outside 0…65535"},
        {"beyond sixteen bits", "3dl", "70000 0 0\n", "x:1: a value outside 0…65535"},
        {"beyond declared depth", "3dl", cat({"Mesh 4 10\n", rows(7, "0 0 0"), "1024 0 0\n"}),
         "x: a value beyond the declared 10-bit depth"},
        {"two integers", "3dl", "0 1\n", "x:1: expected three integers, got 2"},
        {"rows past the mesh", "3dl", cat({"0 1 2 3\n", rows(65, "0 0 0")}), "x:66: more rows than the mesh declares"},
        {"short 3dl", "3dl", cat({"0 341 682 1023\n", rows(63, "0 0 0")}),
         "x:64: expected 64 rows for a 4-point mesh, got 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Compared as a string, because == on two char pointers would compare addresses.
            if (std::string(c.format) == "cube") {
                LUTLoader::parseCube(c.text, "x");
            } else {
                LUTLoader::parse3DL(c.text, "x");
            }
            // Non-fatal, so the remaining cases still run after one text is wrongly accepted. An
            // exception of another type is not caught below and fails the test.
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const LUTError& error) {
            EXPECT_EQ(error.kind(), LUTError::Kind::invalidFormat);
            // A substring match: an expected text may stop early, as "x:2: not a number" does, and
            // leave out the quoted word that follows.
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

TEST(LUTLoaderText, LenientWhereFormatsDifferButValuesExact) {
    // CRLF endings, tabs, comments, lower-case keywords, unknown keywords and a 3dl without mesh line.
    const LUTData cube =
        LUTLoader::parseCube(cat({"# comment\r\ntitle \"Warm\"\r\nlut_3d_size\t2\r\nLUT_IN_VIDEO_RANGE\r\n",
                                  rows(7, "0.1\t0.2 3e-1"), "1 1 1\r\n"}),
                             "x");
    // The keyword matches in lower case, and neither the quotes nor the carriage return end up in
    // the title.
    EXPECT_EQ(cube.title, "Warm");
    // Eight rows were accepted for edge 2, so LUT_IN_VIDEO_RANGE was passed over and not taken for
    // a bad row.
    ASSERT_EQ(cube.size, 2);
    expectEntry(cube.entries[0], 0.1f, 0.2f, 0.3f);
    expectEntry(cube.at(1, 1, 1), 1, 1, 1);

    // 26 rows plus this one make 27 = 3 × 3 × 3, which gives the edge when no mesh line declares
    // it.
    const LUTData threeDL = LUTLoader::parse3DL(rows(26, "0 0 0") + "255 128 0\n", "x");
    ASSERT_EQ(threeDL.size, 3);
    expectEntry(threeDL.at(2, 2, 2), 1, 128 / 255.0f, 0);  // 8 bits inferred from the largest value
}

TEST(LUTLoaderText, WhatOtherToolsWriteIsRead) {
    // A title in Latin-1 (not UTF-8) is decoded, so the project it reaches can always be saved.
    const LUTData latin1 =
        LUTLoader::parseCube(cat({"TITLE \"Caf\xE9 \xB5\"\nLUT_3D_SIZE 2\n", rows(8, "0 0 0")}), "x");
    // The Latin-1 bytes E9 and B5 become the UTF-8 pairs C3 A9 and C2 B5.
    EXPECT_EQ(latin1.title, "Caf\xC3\xA9 \xC2\xB5");
    // A title that is already UTF-8 must stay byte for byte the same; decoding it as Latin-1 again
    // would double its accented letter into two characters.
    EXPECT_EQ(LUTLoader::parseCube(cat({"TITLE \"Caf\xC3\xA9\"\nLUT_3D_SIZE 2\n", rows(8, "0 0 0")}), "x").title,
              "Caf\xC3\xA9");

    // Numbers as other programs spell them: no digit before or after the point, a plus sign, an exponent.
    const struct {
        const char* text;
        float value;
    } spellings[] = {{".75", 0.75f}, {"-.5", -0.5f}, {"1.", 1.0f}, {"5.", 5.0f}, {"+0.5", 0.5f}, {"1e-3", 0.001f}};
    for (const auto& [text, value] : spellings) {
        SCOPED_TRACE(text);
        // The spelling stands first and last in the row: first, where a row has to be told from a
        // keyword line, and last, where the line end follows it directly, as after "5.".
        const std::string row = std::string(text) + " 0 " + text;
        const LUTData read = LUTLoader::parseCube(cat({"LUT_3D_SIZE 2\n", rows(7, row.c_str()), "1 1 1\n"}), "x");
        // Guards the index below, and shows that none of the rows was skipped as an unknown
        // keyword.
        ASSERT_EQ(read.entries.size(), 8u);
        expectEntry(read.entries[0], value, 0, value);
    }

    // A baker's shaper line of 10 values over a 2-point cube: the rows give the cube's edge.
    const LUTData baked = LUTLoader::parse3DL(
        cat({"0 113 227 341 455 568 682 796 910 1023\n", rows(7, "0 0 0"), "1023 1023 1023\n"}), "x");
    // Eight rows give an edge of 2 although the first line holds 10 values; taken as a mesh, that
    // line would call for 1000 rows.
    ASSERT_EQ(baked.size, 2);
    expectEntry(baked.at(1, 1, 1), 1, 1, 1);
}

TEST(LUTLoaderFiles, ExtensionDecidesFormatAndOnlyRegularFilesAreRead) {
    TestSupport::TempDir dir;
    // The upper-case extension must select the cube parser as ".cube" does.
    TestSupport::writeFile(dir / "LOOK.CUBE", cat({"LUT_3D_SIZE 2\n", rows(8, "0 0 0")}));
    EXPECT_EQ(LUTLoader().load(dir / "LOOK.CUBE").size, 2);

    // The text begins like a cube but has no rows. The error must still be about the file type,
    // which shows that the extension is judged before the content is parsed.
    TestSupport::writeFile(dir / "look.txt", "LUT_3D_SIZE 2\n");
    try {
        LUTLoader().load(dir / "look.txt");
        ADD_FAILURE() << "a .txt file loaded";
    } catch (const LUTError& error) {
        EXPECT_EQ(error.kind(), LUTError::Kind::unsupportedFileType);
    }
    // The folder carries an accepted extension, so it gets past the format choice and must fail
    // for not being a regular file, with the same kind of error as a path that does not exist.
    fs::create_directory(dir / "folder.cube");
    for (const auto& path : {dir / "folder.cube", dir / "missing.3dl"}) {
        try {
            LUTLoader().load(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const LUTError& error) {
            EXPECT_EQ(error.kind(), LUTError::Kind::unreadableFile);
        }
    }
}

}  // namespace
