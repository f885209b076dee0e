/*
 * Writes files through AtomicFile and reads them back through readRegularFile, in a fresh
 * temporary folder for each scenario. The write tests share one pattern: put known bytes at the
 * target, make the write succeed or fail, then check both the target and the list of names in its
 * folder. The list matters as much as the contents, because a temporary left behind shows up only
 * there. Failures come from a hook that throws before a chosen step, or from the system itself
 * through limits, permissions and file types.
 */
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/RegularFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Platform::Core::AtomicFile;
using Platform::Core::FileError;
using Platform::Core::readRegularFile;
using TestSupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The length is given because the constructor taking only a C string would stop at the zero byte:
// 13 bytes up to the newline, 1 zero, 16 after it, 30 in all. Code that treats contents as a C
// string fails the comparisons.
const std::string oldBytes = std::string("old contents\n\0with a zero byte", 30);

// Lists the folder itself, not its subfolders. Names starting with a dot are included, so a hidden
// temporary is found too.
std::set<std::string> folderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Deliberately not a FileError: the tests can then tell that the hook's own exception came out of
// write unchanged.
struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected") {}
};

}  // namespace

TEST(AtomicFile, CreatesANewFile) {
    TempDir dir;
    AtomicFile::write(dir / "project.json", "{}");
    EXPECT_EQ(TestSupport::readFile(dir / "project.json"), "{}");
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(AtomicFile, ReplacesTheContentsAndKeepsThePermissions) {
    TempDir dir;
    const auto target = dir / "project.json";
    TestSupport::writeFile(target, oldBytes);
    // 0640 differs from the 0600 that mkstemp gives and from the 0644 usual under a umask of 022,
    // so a mode that was not carried over would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    AtomicFile::write(target, "new");
    EXPECT_EQ(TestSupport::readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(AtomicFile, FailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
    for (auto failingStep : {AtomicFile::Step::createTemporary, AtomicFile::Step::writeContents,
                             AtomicFile::Step::flushContents, AtomicFile::Step::replaceTarget}) {
        SCOPED_TRACE(static_cast<int>(failingStep));
        TempDir dir;
        const auto target = dir / "project.json";
        TestSupport::writeFile(target, oldBytes);
        AtomicFile::Options options;
        // The hook runs before the step it names. Throwing at replaceTarget therefore tests the
        // latest point of failure, with the new contents written but the old file still in place.
        options.beforeStep = [&](AtomicFile::Step step) {
            if (step == failingStep) throw InjectedFailure();
        };
        EXPECT_THROW(AtomicFile::write(target, "new contents", options), InjectedFailure);
        EXPECT_EQ(TestSupport::readFile(target), oldBytes);
        EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
    }
}

TEST(AtomicFile, WriteErrorFromTheSystemLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const auto target = dir / "project.json";
    TestSupport::writeFile(target, oldBytes);
    // A file-size limit makes write(2) fail part-way with EFBIG (root is bound by it too).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, write(2) returns
    // EFBIG instead.
    auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. 1024 bytes
    // leave room for part of the 100,000 to be written before the error.
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::optional<FileError> caught;
    try {
        AtomicFile::write(target, std::string(100'000, 'x'));
    } catch (const FileError& error) {
        // Kept for later instead of checked here: the limit and the handler belong to the whole
        // process and are put back before an assertion can leave the test.
        caught = error;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->code(), std::errc::file_too_large);
    EXPECT_EQ(TestSupport::readFile(target), oldBytes);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(AtomicFile, TargetThatIsAFolderIsRefusedAndLeftAlone) {
    TempDir dir;
    const auto target = dir / "project.json";
    fs::create_directory(target);
    // A file inside shows that the folder was not removed and recreated on the way to the error.
    TestSupport::writeFile(target / "inside", oldBytes);
    try {
        AtomicFile::write(target, "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
        EXPECT_EQ(error.path(), target);
    }
    EXPECT_EQ(TestSupport::readFile(target / "inside"), oldBytes);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(AtomicFile, MissingFolderIsReportedWithTheSystemsCause) {
    TempDir dir;
    try {
        // The parent folder is what is missing; write must report that and not create it, as the
        // last check confirms.
        AtomicFile::write(dir / "missing" / "project.json", "new");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find("missing/project.json"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST(AtomicFile, ReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    const auto target = folder / "project.json";
    TestSupport::writeFile(target, oldBytes);
    // Without write permission on the folder no entry can be added or renamed, yet the target
    // itself stays writable. The expected error thus also rules out falling back to overwriting in
    // place. Permission is given back before the checks, since the folder's contents could not be
    // deleted without it.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_THROW(AtomicFile::write(target, "new"), FileError);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(TestSupport::readFile(target), oldBytes);
    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"project.json"}));
}

TEST(AtomicFile, SymbolicLinkIsReplacedNotFollowed) {
    TempDir dir;
    TestSupport::writeFile(dir / "real", oldBytes);
    fs::create_symlink(dir / "real", dir / "link");
    // The new file takes the link's place in the folder, so the file the link pointed to keeps its
    // old bytes.
    AtomicFile::write(dir / "link", "new");
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(TestSupport::readFile(dir / "link"), "new");
    EXPECT_EQ(TestSupport::readFile(dir / "real"), oldBytes);
}

TEST(AtomicFile, SpecialFileTargetIsRefused) {
    TempDir dir;
    const auto target = dir / "pipe";
    // Unlike a symbolic link, a pipe is not replaced: it must still be a pipe afterwards.
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_THROW(AtomicFile::write(target, "new"), FileError);
    EXPECT_TRUE(fs::is_fifo(target));
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"pipe"}));
}

TEST(RegularFile, ReadsEveryByte) {
    TempDir dir;
    TestSupport::writeFile(dir / "file", oldBytes);
    EXPECT_EQ(readRegularFile(dir / "file"), oldBytes);
    // An empty file is a valid result, distinct from the errors thrown for unreadable paths.
    TestSupport::writeFile(dir / "empty", "");
    EXPECT_EQ(readRegularFile(dir / "empty"), "");
}

TEST(RegularFile, FollowsLinksToRegularFiles) {
    TempDir dir;
    TestSupport::writeFile(dir / "file", oldBytes);
    fs::create_symlink(dir / "file", dir / "link");
    EXPECT_EQ(readRegularFile(dir / "link"), oldBytes);
}

TEST(RegularFile, RefusesEverythingElse) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // would block forever if opened for reading
    fs::create_symlink(dir / "folder", dir / "linkToFolder");
    // The link to a folder shows that the type is judged after following the link. /dev/zero never
    // reaches an end, so reading until end of file would not return.
    for (const fs::path& path :
         {dir / "folder", dir / "pipe", dir / "linkToFolder", dir / "missing", fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(readRegularFile(path), FileError);
    }
}

TEST(RegularFile, RefusesFilesLargerThanTheLimit) {
    TempDir dir;
    TestSupport::writeFile(dir / "file", "12345");
    // The limit is inclusive: 5 bytes pass a limit of 5 and fail a limit of 4.
    EXPECT_EQ(readRegularFile(dir / "file", 5), "12345");
    EXPECT_THROW(readRegularFile(dir / "file", 4), FileError);
}
