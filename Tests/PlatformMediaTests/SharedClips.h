#pragma once
// Indexed clips in the codecs and containers the decoder must handle, each made on first use and then
// shared by the tests of the same run that only read it.

#include <cstddef>
#include <filesystem>
#include <string>

namespace MediaTestSupport {

struct Clip {
    std::string name;  ///< a test-name-friendly label, such as "HevcMain10"
    std::filesystem::path path;
};

enum class ClipKind {
    h264LongGop,   ///< H.264, 300 frames at 30 fps, one 250-frame group of pictures, B-frames
    hevc10,        ///< HEVC 10-bit
    prores,        ///< ProRes 422 in QuickTime
    mjpeg,         ///< MJPEG (full-range "J" layout) in QuickTime
    variableRate,  ///< H.264 whose frames are unevenly spaced
    matroska,      ///< H.264 in Matroska at 30000/1001 fps, whose streams state no duration
    vp9Alpha,      ///< VP9 with an alpha channel in WebM, which libvpx's decoder reads
};
inline constexpr ClipKind allClipKinds[] = {ClipKind::h264LongGop, ClipKind::hevc10,       ClipKind::prores,
                                            ClipKind::mjpeg,       ClipKind::variableRate, ClipKind::matroska,
                                            ClipKind::vp9Alpha};

const Clip& decoderClip(ClipKind kind);
std::string clipName(ClipKind kind);

}  // namespace MediaTestSupport
