// Crash safety of saving: a process writing a 5,000-clip project file is killed (SIGKILL) at 200 moments
// spread over the write, and after every kill the project file is the old project or the new one, byte
// for byte (so it loads). The temporaries the killed writes leave are swept at the next start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/TemporaryFiles.h"
#include "ProjectFixtures.h"
#include "ProjectModel/ProjectFileFormat.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"

namespace {

using namespace ProjectModel;
using namespace std::chrono;
namespace fs = std::filesystem;

// Starts a process that writes `text` as the project file, as a save does once the project is encoded
// (encoding in the child would only spend the kills on building text), and exits.
pid_t startWriting(const std::string& text, const fs::path& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Platform::Core::AtomicFile::write(file, text);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return child;
}

// A kill loses what the process holds, not what it handed the kernel, so flushing to the disk adds nothing
// to this test but time: a memory file system keeps it quick on a busy machine.
TestSupport::TempDir memoryFolder() {
    std::error_code error;
    if (fs::is_directory("/dev/shm", error)) return TestSupport::TempDir("orvanta-kill", "/dev/shm");
    return TestSupport::TempDir("orvanta-kill");
}

TEST(KillDuringSave, TheFileIsAlwaysTheOldOrTheNewProject) {
    const TestSupport::TempDir folder = memoryFolder();
    const std::string oldText = ProjectFileFormat::encode(ProjectModelTests::sampleProject("Before", 50, 1));
    const std::string newText = ProjectFileFormat::encode(ProjectModelTests::sampleProject("After", 5000, 2));
    const fs::path file = folder / std::string(ProjectFileManager::projectFileName);

    // How long one write takes here, so the kills spread over a whole write on a fast or a slow machine.
    const auto start = steady_clock::now();
    int status = 0;
    ::waitpid(startWriting(newText, file), &status, 0);
    const auto writeTime = duration_cast<microseconds>(steady_clock::now() - start);
    ASSERT_EQ(TestSupport::readFile(file), newText);
    // Both texts load; in the loop, a file equal to one of them byte for byte therefore loads too.
    ASSERT_NO_THROW(ProjectFileManager().load(folder.path()));
    Platform::Core::AtomicFile::write(file, oldText);
    ASSERT_NO_THROW(ProjectFileManager().load(folder.path()));

    std::mt19937 random(37);
    int sawOld = 0, sawNew = 0;
    for (int kill = 0; kill < 200; ++kill) {
        Platform::Core::AtomicFile::write(file, oldText);
        const pid_t child = startWriting(newText, file);
        std::this_thread::sleep_for(
            microseconds(std::uniform_int_distribution<std::int64_t>(0, writeTime.count() * 5 / 4)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        const std::string text = TestSupport::readFile(file);
        ASSERT_TRUE(text == oldText || text == newText) << "kill " << kill << " left " << text.size() << " bytes";
        (text == oldText ? sawOld : sawNew)++;
    }
    // The moments fell both before and after the file was replaced.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);

    // What the killed writes left is removed at the next start (the sweep a new process makes at its first
    // write into the folder; forked children inherit this process's record of folders already swept).
    Platform::Core::removeStaleTemporaries(folder.path());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{std::string(ProjectFileManager::projectFileName)});
}

}  // namespace
