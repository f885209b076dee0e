// Crash safety of saving: a process saving a large project is killed (SIGKILL) at many moments, and
// after every kill the project file reads as the old project or the new one, byte for byte. The
// temporaries the killed saves left are swept by the next save into the folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "ProjectFixtures.h"
#include "ProjectModel/ProjectFileFormat.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"

namespace {

using namespace ProjectModel;
using namespace std::chrono;
namespace fs = std::filesystem;

// Starts a process that saves `project` into `folder` once and exits.
pid_t startSaving(const Project& project, const fs::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ProjectFileManager().save(project, folder);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return child;
}

TEST(KillDuringSave, TheFileIsAlwaysTheOldOrTheNewProject) {
    TestSupport::TempDir folder;
    const Project before = ProjectModelTests::sampleProject("Before", 50, 1);
    const Project after = ProjectModelTests::sampleProject("After", 5000, 2);
    const std::string oldText = ProjectFileFormat::encode(before);
    const std::string newText = ProjectFileFormat::encode(after);
    const fs::path file = folder / std::string(ProjectFileManager::projectFileName);

    // How long one save takes here, so the kills spread over a whole save on a fast or a slow machine.
    ProjectFileManager().save(before, folder.path());
    const auto start = steady_clock::now();
    int status = 0;
    ::waitpid(startSaving(after, folder.path()), &status, 0);
    const auto saveTime = duration_cast<microseconds>(steady_clock::now() - start);
    ASSERT_EQ(TestSupport::readFile(file), newText);

    std::mt19937 random(37);
    int sawOld = 0, sawNew = 0;
    constexpr int kills = 200;
    for (int i = 0; i < kills; ++i) {
        ProjectFileManager().save(before, folder.path());
        const pid_t child = startSaving(after, folder.path());
        std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<std::int64_t>(0, saveTime.count() * 5 / 4)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        const std::string text = TestSupport::readFile(file);
        ASSERT_TRUE(text == oldText || text == newText) << "kill " << i << " left " << text.size() << " bytes";
        (text == oldText ? sawOld : sawNew)++;
        EXPECT_NO_THROW(ProjectFileManager().load(folder.path())) << i;
    }
    // The moments fell both before and after the file was replaced.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);

    // The next process to write into the folder (as the editor does when it starts) sweeps what the
    // killed saves left.
    ::waitpid(startSaving(before, folder.path()), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{std::string(ProjectFileManager::projectFileName)});
}

}  // namespace
