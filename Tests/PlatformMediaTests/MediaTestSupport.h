#pragma once
// Helpers shared by the media layer's tests: reading the frame index drawn into fixture frames from our
// frame types, and asking ffprobe for the reference values.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Image.h"
#include "Platform/Media/VideoFrame.h"

namespace MediaTestSupport {

/// The index drawn by TestSupport::makeIndexedVideo, read from any of our frame layouts.
int frameIndexOf(const Platform::Media::VideoFrame& frame);
int frameIndexOf(const Platform::Media::Image& image);

/// A gray 8-bit 4:2:0 frame showing `index` the way the fixtures do.
Platform::Media::VideoFrame indexedFrame(int index, int width, int height);

double seconds(const Platform::Core::MediaTime& time);
/// The same instant, whatever the timescales.
bool sameInstant(const Platform::Core::MediaTime& a, const Platform::Core::MediaTime& b);

/// Runs ffprobe with `arguments` (after "-v error") on `file`; its standard output. Fails the test on error.
std::string ffprobe(const std::vector<std::string>& arguments, const std::filesystem::path& file);

/// The presentation timestamps of the first video stream's frames, in order, with its time base.
struct FrameTimes {
    int timeBaseNumerator = 0;
    int timeBaseDenominator = 1;
    std::vector<std::int64_t> timestamps;
};
FrameTimes ffprobeFrameTimes(const std::filesystem::path& file);

/// Raw RGBA bytes of one frame as the ffmpeg command line extracts it with `arguments` before "-i".
std::string ffmpegRgbaFrame(const std::vector<std::string>& inputArguments, const std::filesystem::path& file);

/// Peak signal-to-noise ratio of two equally sized RGBA byte strings over R, G and B, in dB.
double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixelCount);

}  // namespace MediaTestSupport
