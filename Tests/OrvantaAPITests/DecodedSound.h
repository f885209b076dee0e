#pragma once
// The sound of a movie as ffmpeg decodes it, and levels in decibels: what the export tests measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Support/Subprocess.h"

namespace OrvantaAPITesting {

inline double decibels(double linear) { return 20.0 * std::log10(std::max(linear, 1e-12)); }

/// The audio of `file` as 48 kHz stereo float samples, decoded by ffmpeg.
inline std::vector<float> decodedAudio(const std::filesystem::path& file) {
    const auto decoded = TestSupport::runProcess(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-ac", "2", "-ar", "48000", "-f", "f32le", "-"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
    std::vector<float> samples(decoded.output.size() / sizeof(float));
    std::memcpy(samples.data(), decoded.output.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace OrvantaAPITesting
