#pragma once
// Runs a program without a shell and collects its exit status and output.

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not be started or ended by a signal
    std::string output;  // standard output and standard error, interleaved
};

/// Runs argv[0] (looked up on PATH) with the given arguments and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

/// Runs ffmpeg quietly (no prompt, errors only, overwriting) with the arguments; a failure fails the current test
/// with ffmpeg's output.
void runFfmpeg(const std::vector<std::string>& arguments);

/// The first frame of `movie` as ffmpeg decodes it into the raw `pixelFormat` (written to `scratch`), sample by
/// sample: 16-bit words for little-endian layouts of more than 8 bits ("gray10le", "rgba64le"), else bytes.
std::vector<int> ffmpegDecodedSamples(const std::filesystem::path& movie, const std::string& pixelFormat,
                                      const std::filesystem::path& scratch);

/// The sound of `file` as ffmpeg decodes it to interleaved 32-bit float samples; `outputArguments` (such as "-ac",
/// "2", "-ar", "48000") convert it on the way. A failure fails the current test with ffmpeg's output.
std::vector<float> ffmpegDecodedAudio(const std::filesystem::path& file,
                                      const std::vector<std::string>& outputArguments = {});

}  // namespace TestSupport
