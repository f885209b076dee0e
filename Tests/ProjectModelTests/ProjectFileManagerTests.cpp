// Saving and loading project folders: layout, folder creation, atomic replacement and failures that keep the
// previous file.

#include "ProjectFixtures.h"

#include "Platform/Core/FileError.h"
#include "ProjectModel/KeyPathError.h"
#include "ProjectModel/ProjectFileFormat.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <limits>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ProjectModel;
using namespace ProjectModelTests;
using Platform::Core::AtomicFile;
using Platform::Core::FileError;
using TestSupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Saves and loads projects in temporary folders and checks the bytes and the list of files left
// behind. Many tests follow one pattern: save a first project, keep its text, make a second save
// fail, then require the same text and no extra file. Failures come from a hook in the atomic
// writer, a limit on file size, folder permissions or a project that cannot be encoded. Other
// tests cover autosaves, leftovers of a killed process, oversized files and saves that race with
// loads.
std::set<std::string> folderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A type of its own lets the test tell the hook's exception, passed through save unchanged, from a
// FileError that save raises itself.
struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected failure") {}
};

/// Runs `body` with writes limited to `maxBytes` per file, so that writing more fails with EFBIG, as a full
/// disk would (a limit binds root too, where file permissions do not).
template <class Body>
void withFileSizeLimit(rlim_t maxBytes, Body&& body) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write goes over the limit. Ignored, it lets the
    // write return EFBIG, which the code under test can report.
    auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again afterwards.
    limited.rlim_cur = maxBytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    try {
        body();
    } catch (...) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
        throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
}

}  // namespace

TEST(ProjectFileManager, SaveCreatesMissingFoldersAndLoadReadsItBack) {
    TempDir dir;
    const fs::path folder = dir / "a" / "b" / "My Project";
    const Project project = sampleProject("Saved");
    ProjectFileManager().save(project, folder);

    // Comparing the full set of names also shows that no temporary file remains.
    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"project.json"}));
    EXPECT_EQ(TestSupport::readFile(folder / "project.json"), ProjectFileFormat::encode(project));
    EXPECT_EQ(ProjectFileManager().load(folder), project);
}

TEST(ProjectFileManager, SavingAgainReplacesTheWholeFile) {
    TempDir dir;
    ProjectFileManager manager;
    // The larger project goes first: if its file were overwritten in place without being cut, its
    // tail would follow the smaller text.
    manager.save(sampleProject("Large", 50), dir.path());
    const Project smaller = sampleProject("Small", 1);
    manager.save(smaller, dir.path());
    EXPECT_EQ(manager.load(dir.path()), smaller);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(ProjectFileManager, SaveLeavesModifiedAtAlone) {
    TempDir dir;
    Project project = sampleProject("Dates");
    const auto modifiedAt = project.modifiedAt;
    ProjectFileManager().save(project, dir.path());
    // Checks the object in memory and then the stored copy, as a save could change the date in
    // either.
    EXPECT_EQ(project.modifiedAt, modifiedAt);
    EXPECT_EQ(ProjectFileManager().load(dir.path()).modifiedAt, modifiedAt);
}

TEST(ProjectFileManager, AutosaveWritesBesideAndIsNeverLoaded) {
    TempDir dir;
    ProjectFileManager manager;
    const Project saved = sampleProject("Saved");
    manager.save(saved, dir.path());
    const std::string savedBytes = TestSupport::readFile(dir / "project.json");

    manager.autosave(sampleProject("Autosaved", 2, 9), dir.path());
    EXPECT_EQ(TestSupport::readFile(dir / "project.json"), savedBytes);
    EXPECT_EQ(ProjectFileFormat::decode(TestSupport::readFile(dir / "autosave.json")).name, "Autosaved");
    EXPECT_EQ(manager.load(dir.path()), saved);

    // With project.json gone and autosave.json still present, load must report the missing file
    // instead of falling back to the autosave.
    fs::remove(dir / "project.json");
    try {
        manager.load(dir.path());
        FAIL() << "expected the missing project file to be reported";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path(), dir / "project.json");
    }
}

// A save killed part-way leaves its temporary behind; opening the project removes it and keeps everything else.
TEST(ProjectFileManager, LoadRemovesTheTemporariesOfAKilledSave) {
    TempDir dir;
    const Project project = sampleProject("Reopened");
    TestSupport::writeFile(dir / "project.json", ProjectFileFormat::encode(project));
    TestSupport::writeFile(dir / "notes.txt", "kept");
    // The child exits at once and only supplies a process number that was real and is no longer
    // running. It is waited for before the temporary is written, because an unreaped child still
    // occupies its number.
    const pid_t killedSaver = ::fork();
    if (killedSaver == 0) ::_exit(0);
    ::waitpid(killedSaver, nullptr, 0);
    // The name carries the dead process's number, which marks the file as a leftover. notes.txt
    // does not have this form and must survive the sweep.
    TestSupport::writeFile(dir / (".orvanta-" + std::to_string(killedSaver) + "-0123456789ab.tmp"), "half");
    EXPECT_EQ(ProjectFileManager().load(dir.path()), project);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"notes.txt", "project.json"}));
}

TEST(ProjectFileManager, LoadPassesOnTheReadersErrors) {
    TempDir dir;
    // 1.5 is a valid JSON number but not a whole one. The key path in the error has to name the
    // field that failed.
    TestSupport::writeFile(dir / "project.json", R"({"version": 1.5})");
    try {
        ProjectFileManager().load(dir.path());
        FAIL() << "expected a decoding error";
    } catch (const KeyPathError& error) {
        EXPECT_EQ(error.keyPath(), "version");
    }

    fs::remove(dir / "project.json");
    // A folder in the file's place must give a FileError, not an attempt to decode it.
    fs::create_directory(dir / "project.json");
    EXPECT_THROW(ProjectFileManager().load(dir.path()), FileError);
}

// A file beyond the bound is refused before anything is read: here a sparse file of 64 GB, which a reader would
// spend minutes and more memory than the machine has on.
TEST(ProjectFileManager, AFileLargerThanTheBoundIsRefusedUnread) {
    TempDir dir;
    const fs::path file = dir / "project.json";
    TestSupport::writeFile(file, "{");
    std::error_code error;
    // 64 << 30 is 68719476736 bytes, set as a length without writing data. Some file systems
    // refuse that, so the error is taken as a value and the test is skipped.
    fs::resize_file(file, std::uintmax_t{64} << 30, error);
    if (error) GTEST_SKIP() << "the file system holds no sparse file of 64 GB: " << error.message();
    try {
        ProjectFileManager().load(dir.path());
        FAIL() << "expected the file to be refused";
    } catch (const FileError& refusal) {
        EXPECT_EQ(refusal.code(), std::errc::file_too_large);
        EXPECT_EQ(std::string(refusal.what()), "Cannot open the project \"" + file.string() +
                                                   "\": the file is larger than 256 MB, the most a project file may "
                                                   "hold.");
    }
    // One byte beyond the bound is as far.
    fs::resize_file(file, ProjectFileManager::maxFileBytes + 1);
    EXPECT_THROW(ProjectFileManager().load(dir.path()), FileError);
}

TEST(ProjectFileManager, LoadReturnsTheStoredVersion) {
    TempDir dir;
    Project project = sampleProject("Version 2");
    project.version = 2;
    ProjectFileManager().save(project, dir.path());
    // The version saved in the file comes back as it is, and neither save nor load replaces it.
    EXPECT_EQ(ProjectFileManager().load(dir.path()).version, 2);
}

TEST(ProjectFileManager, EncodingFailureWritesNothingButKeepsTheNewFolder) {
    TempDir dir;
    Project project = sampleProject("Not finite");
    // JSON has no way to write NaN, so encoding has to throw.
    project.sequences[0].tracks[0].clips[0].opacity = std::numeric_limits<double>::quiet_NaN();

    const fs::path fresh = dir / "new" / "folder";
    EXPECT_THROW(ProjectFileManager().save(project, fresh), Platform::Core::Json::EncodeError);
    // The folders are created before the project is encoded, so they remain after the failure, but
    // with nothing inside.
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_TRUE(fs::is_empty(fresh));

    ProjectFileManager().save(sampleProject("Old"), dir.path());
    const std::string before = TestSupport::readFile(dir / "project.json");
    // The same failure over an existing project must leave its file untouched.
    EXPECT_THROW(ProjectFileManager().save(project, dir.path()), Platform::Core::Json::EncodeError);
    EXPECT_EQ(TestSupport::readFile(dir / "project.json"), before);
}

TEST(ProjectFileManager, FailureAtAnyWriteStepKeepsThePreviousFileByteIdentical) {
    // The steps are listed in the order of a write. Failing at the last one is the hardest case:
    // the new contents are already complete in the temporary, which must be deleted while the old
    // file stays in place.
    for (auto failingStep : {AtomicFile::Step::createTemporary, AtomicFile::Step::writeContents,
                             AtomicFile::Step::flushContents, AtomicFile::Step::replaceTarget}) {
        SCOPED_TRACE(static_cast<int>(failingStep));
        TempDir dir;
        ProjectFileManager().save(sampleProject("Old"), dir.path());
        const std::string before = TestSupport::readFile(dir / "project.json");

        // The hook is called with each step and throws at the chosen one only, so the earlier
        // steps really take place.
        const ProjectFileManager failing(AtomicFile::Options{[failingStep](AtomicFile::Step step) {
            if (step == failingStep) throw InjectedFailure();
        }});
        EXPECT_THROW(failing.save(sampleProject("New", 20), dir.path()), InjectedFailure);
        EXPECT_EQ(TestSupport::readFile(dir / "project.json"), before);
        EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"})) << "no temporary left behind";
    }
}

TEST(ProjectFileManager, DiskRefusingTheWriteKeepsThePreviousFileByteIdentical) {
    TempDir dir;
    ProjectFileManager manager;
    manager.save(sampleProject("Old", 1), dir.path());
    const std::string before = TestSupport::readFile(dir / "project.json");
    const Project larger = sampleProject("New", 200);
    // Makes sure the new text is well above the limit set below. With an old file of 1000 bytes
    // the limit is 1100 and the new text has more than 2000.
    ASSERT_GT(ProjectFileFormat::encode(larger).size(), before.size() * 2);

    // The error is caught inside the limited section but examined after it, once ordinary writes
    // work again.
    std::optional<FileError> caught;
    // The limit is above zero on purpose: writing starts normally and breaks off part-way, leaving
    // a partial temporary to clean up.
    withFileSizeLimit(before.size() + 100, [&] {
        try {
            manager.save(larger, dir.path());
        } catch (const FileError& error) {
            caught = error;
        }
    });
    ASSERT_TRUE(caught) << "the save should have failed";
    EXPECT_EQ(caught->code(), std::errc::file_too_large);
    EXPECT_EQ(TestSupport::readFile(dir / "project.json"), before);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

// Root writes into read-only folders regardless, so there the two tests above stand in for this one.
TEST(ProjectFileManager, ReadOnlyFolderKeepsThePreviousFileByteIdentical) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    ProjectFileManager manager;
    manager.save(sampleProject("Old"), dir.path());
    const std::string before = TestSupport::readFile(dir / "project.json");
    // Read and execute still allow listing the folder and opening its files, but no entry can be
    // created or renamed in it.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(manager.save(sampleProject("New", 5), dir.path()), FileError);
    // Write permission is given back before the checks, so that the temporary folder can be
    // deleted however they turn out.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(TestSupport::readFile(dir / "project.json"), before);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}

TEST(ProjectFileManager, FolderPathNamingAFileFailsAndChangesNothing) {
    TempDir dir;
    TestSupport::writeFile(dir / "not-a-folder", "plain file");
    EXPECT_THROW(ProjectFileManager().save(sampleProject("X"), dir / "not-a-folder"), FileError);
    // The plain file must be neither replaced by a folder nor altered.
    EXPECT_EQ(TestSupport::readFile(dir / "not-a-folder"), "plain file");
    // A missing folder below a file cannot be created either.
    EXPECT_THROW(ProjectFileManager().save(sampleProject("X"), dir / "not-a-folder" / "below"), FileError);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"not-a-folder"}));
}

// Two writers race to replace the file while a reader keeps loading it: every load sees one complete project,
// and the file left at the end is one of the two.
TEST(ProjectFileManager, ConcurrentSavesLeaveOneCompleteLoadableFile) {
    TempDir dir;
    const Project first = sampleProject("First", 40, 1);
    const Project second = sampleProject("Second", 60, 2);
    ProjectFileManager manager;
    manager.save(first, dir.path());

    constexpr int savesPerWriter = 40;
    std::atomic<int> writersDone{0};
    // Counted in an atomic and checked after the join, so the reader keeps loading after a
    // mismatch.
    std::atomic<int> badLoads{0};
    auto writer = [&](const Project& project) {
        for (int i = 0; i < savesPerWriter; ++i) manager.save(project, dir.path());
        // Raised only after a writer's last save, so the reader keeps loading for as long as
        // either one is still replacing the file.
        ++writersDone;
    };
    // std::thread copies its arguments; cref passes the project by reference instead. Both
    // projects outlive the threads, which are joined below.
    std::thread a(writer, std::cref(first));
    std::thread b(writer, std::cref(second));
    std::thread reader([&] {
        while (writersDone < 2) {
            // Loading also sweeps away leftovers of dead processes. Here the writers' temporaries
            // belong to this running process, so the sweep has to leave them alone or a save would
            // lose its file before the replacement.
            const Project loaded = manager.load(dir.path());
            if (loaded != first && loaded != second) ++badLoads;
        }
    });
    a.join();
    b.join();
    reader.join();

    EXPECT_EQ(badLoads, 0);
    const Project last = manager.load(dir.path());
    EXPECT_TRUE(last == first || last == second);
    // After 80 saves, none of the temporaries may remain.
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{"project.json"}));
}
