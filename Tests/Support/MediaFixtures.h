#pragma once
// Test media made at test time with the ffmpeg command line.
//
// Video frames carry their own index: the top quarter of the picture is sixteen columns, column k white
// when bit k of the frame index is set and black otherwise, so a decoder test can tell exactly which
// frame it got (`frameIndexFromLuma`). Audio is a sine tone.

#include <cstdint>
#include <filesystem>
#include <string>

namespace TestSupport {

struct VideoFixtureOptions {
    int width = 320;
    int height = 240;
    std::string frameRate = "25";  // as ffmpeg reads it: "25", "30000/1001"
    double seconds = 2.0;
    std::string codec = "libx264";
    std::string pixelFormat = "yuv420p";
    bool withAudio = false;
    int audioSampleRate = 48000;
    int audioChannels = 2;
};

struct AudioFixtureOptions {
    int sampleRate = 48000;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    std::string codec = "pcm_s16le";
};

/// Writes a movie whose frames show their index; the extension of `path` picks the container.
/// Throws std::runtime_error with ffmpeg's output when ffmpeg fails.
std::filesystem::path makeIndexedVideo(const std::filesystem::path& path, const VideoFixtureOptions& options = {});
/// Writes a sine tone; the extension of `path` picks the container.
std::filesystem::path makeToneAudio(const std::filesystem::path& path, const AudioFixtureOptions& options = {});
/// Writes a still image of the test pattern; the extension picks the format (.png, .jpg).
std::filesystem::path makeStillImage(const std::filesystem::path& path, int width = 320, int height = 240);

/// Reads back the frame index drawn by `makeIndexedVideo` from a luma plane; -1 when a column is
/// neither clearly black nor clearly white.
int frameIndexFromLuma(const std::uint8_t* luma, int stride, int width, int height);

}  // namespace TestSupport
