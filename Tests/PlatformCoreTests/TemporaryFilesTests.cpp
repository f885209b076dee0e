// Temporary names next to targets: short whatever the target's name, recognisably ours, and swept when the
// process that wrote them has gone; paths with NUL characters refused by every writer and reader.
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/RegularFile.h"
#include "Platform/Core/TemporaryFiles.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace Platform::Core;
using TestSupport::TempDir;
namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped), so no process runs under it for now.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(TemporaryFiles, ATargetNameAsLongAsTheFileSystemAllowsIsWritten) {
    TempDir folder;
    const fs::path target = folder / std::string(250, 'n');
    AtomicFile::write(target, "movie");
    EXPECT_EQ(readRegularFile(target), "movie");
    EXPECT_LT(temporaryPathIn(folder.path()).filename().string().size(), 40u);
}

TEST(TemporaryFiles, OnlyOurTemporariesOfEndedProcessesAreSwept) {
    TempDir folder;
    const pid_t ended = endedProcess();
    const fs::path stale = folder / (".orvanta-" + std::to_string(ended) + "-0123456789ab.tmp");
    const fs::path ours = temporaryPathIn(folder.path());             // this process still runs
    const fs::path running = folder / ".orvanta-1-0123456789ab.tmp";  // nor does init end
    const fs::path foreign = folder / (".project.json." + std::to_string(ended) + ".tmp");
    for (const auto& path : {stale, ours, running, foreign}) TestSupport::writeFile(path, "x");
    EXPECT_EQ(removeStaleTemporaries(folder.path()), 1);
    EXPECT_FALSE(fs::exists(stale));
    for (const auto& path : {ours, running, foreign}) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST(TemporaryFiles, TheFirstWriteIntoAFolderSweepsIt) {
    TempDir folder;
    const fs::path stale = folder / (".orvanta-" + std::to_string(endedProcess()) + "-00000000000a.tmp");
    TestSupport::writeFile(stale, "half a project");
    AtomicFile::write(folder / "project.json", "{}");
    EXPECT_FALSE(fs::exists(stale));
}

// The editor sweeps its project location on start: the location itself and each project folder in it, not deeper.
TEST(TemporaryFiles, ALocationIsSweptWithTheFoldersDirectlyInsideIt) {
    TempDir root;
    const std::string staleName = ".orvanta-" + std::to_string(endedProcess()) + "-00000000000b.tmp";
    fs::create_directories(root / "Trailer" / "Media");
    const fs::path inRoot = root / staleName, inProject = root / "Trailer" / staleName,
                   deeper = root / "Trailer" / "Media" / staleName;
    for (const auto& path : {inRoot, inProject, deeper}) TestSupport::writeFile(path, "x");
    removeStaleTemporariesWithin(root.path());
    EXPECT_FALSE(fs::exists(inRoot));
    EXPECT_FALSE(fs::exists(inProject));
    EXPECT_TRUE(fs::exists(deeper));
    removeStaleTemporariesWithin(root.path() / "missing");  // nothing to list: left alone
}

TEST(TemporaryFiles, PathsWithNulAreRefused) {
    TempDir folder;
    TestSupport::writeFile(folder / "a", "kept");
    const fs::path cut = (folder.path() / "a").native() + std::string("\0.json", 6);
    EXPECT_THROW(AtomicFile::write(cut, "x"), FileError);
    EXPECT_THROW(readRegularFile(cut), FileError);
    EXPECT_EQ(readRegularFile(folder / "a"), "kept");
}

}  // namespace
