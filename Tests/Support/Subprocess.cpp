/*
 * Starts a child process with posix_spawnp, gathers what it prints through one pipe and turns its
 * exit into a ProcessResult. The ffmpeg helpers build on that: they assemble an argument list, run
 * it through runProcess and report a nonzero exit as a test expectation. Decoded picture samples
 * come back through a scratch file, decoded sound through the pipe itself, so the captured output
 * doubles as the sample data.
 */
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace TestSupport {

ProcessResult runProcess(const std::vector<std::string>& argv) {
    ProcessResult result;
    if (argv.empty()) return result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child only writes. Its standard output and standard error both go to the same pipe end,
    // which is what interleaves them in the result.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    // posix_spawnp wants a null-terminated array of mutable char pointers. These point into the
    // strings of argv, which must stay alive until the spawn returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int spawnError = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawnError != 0) {
        ::close(pipeFds[0]);
        result.output = "cannot start " + argv[0];
        return result;
    }

    char buffer[4096];
    // Read to the end before waiting: a child that fills the pipe blocks until someone empties it,
    // so waiting first could hang both sides. The parent's own write end is closed by now,
    // otherwise the end would never come.
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(pipeFds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps the initial -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

void runFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

std::vector<int> ffmpegDecodedSamples(const std::filesystem::path& movie, const std::string& pixelFormat,
                                      const std::filesystem::path& scratch) {
    runFfmpeg({"-i", movie.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pixelFormat, scratch.string()});
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool words = pixelFormat.ends_with("le");
    std::vector<int> samples(words ? bytes.size() / 2 : bytes.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!words) {
            samples[i] = static_cast<std::uint8_t>(bytes[i]);
            continue;
        }
        std::uint16_t word;
        std::memcpy(&word, bytes.data() + 2 * i, 2);
        samples[i] = word;
    }
    return samples;
}

std::vector<float> ffmpegDecodedAudio(const std::filesystem::path& file,
                                      const std::vector<std::string>& outputArguments) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string()};
    argv.insert(argv.end(), outputArguments.begin(), outputArguments.end());
    argv.insert(argv.end(), {"-f", "f32le", "-"});
    const auto result = runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Whole samples only: 10 bytes give 2 floats and the last 2 bytes are dropped.
    std::vector<float> samples(result.output.size() / sizeof(float));
    std::memcpy(samples.data(), result.output.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace TestSupport
