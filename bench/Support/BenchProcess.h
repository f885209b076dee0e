#pragma once
// What the side-by-side benchmarks share: running a peer program (the ffmpeg command line, melt) to
// completion, and a temporary folder for the media they make.

#include <filesystem>
#include <string>
#include <vector>

namespace Bench {

/// Runs `arguments[0]` (looked up on PATH) with the rest as its arguments and waits for it. Returns the CPU
/// seconds (user + system) the program used; throws std::runtime_error when it cannot start or fails.
double runProgram(const std::vector<std::string>& arguments);

/// The frames an ffmpeg run put out, from the file it wrote with `-progress <file>` (its last "frame=" line); -1 when
/// the file says none. A peer that put out fewer frames than were timed did less work: side-by-side benchmarks check
/// this (as bench/side-by-side.sh's require_frames does) before they report a figure.
long ffmpegFramesPutOut(const std::filesystem::path& progressFile);

/// The CPU seconds (user + system, every thread) this process has used so far.
double processCpuSeconds();

/// The bytes of this process's memory resident now (/proc/self/statm); 0 when that cannot be read.
double residentBytes();

/// The whole numbers listed, comma-separated, in the environment variable `name` (e.g. "1000,4000"), or
/// `defaults` when it is not set.
std::vector<int> numbersFromEnvironment(const char* name, std::vector<int> defaults);

/// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace Bench
