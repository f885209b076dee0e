#pragma once
// What a MovieWriter produces: the container, and the video and audio encodings.
//
// Video encoders: H.264 (libx264, 8-bit 4:2:0; profiles "baseline", "main", "high"), HEVC (libx265;
// "main10" is 10-bit 4:2:0, "main" 8-bit) and ProRes (prores_ks, 10-bit 4:2:2; profiles "proxy", "lt",
// "standard", "hq", and "4444", "4444xq" at 4:4:4 with an alpha channel). Audio: AAC, or 16/24-bit PCM (QuickTime
// only).

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/FrameRate.h"

namespace Platform::Media {

enum class ContainerFormat { mp4, quickTime };
/// Platform::Media::VideoCodec: the encoders a writer has; a ProRes flavour is its profile. Not
/// RenderEngine::VideoCodec, which names what a stream holds (one case per ProRes flavour, AV1, unknown) and is
/// told from a codec's name and profile (OrvantaAPI/Handlers/SmartRenderAnalysis.cpp).
enum class VideoCodec { h264, hevc, prores };
enum class AudioCodec { aac, pcm16, pcm24 };

/// FFmpeg's name of the codec, as a stream that it wrote reports it: "h264", "hevc", "prores".
constexpr std::string_view codecName(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264:
        return "h264";
    case VideoCodec::hevc:
        return "hevc";
    case VideoCodec::prores:
        return "prores";
    }
    return {};
}

/// FFmpeg's name of the codec (also its encoder's): "aac", "pcm_s16le", "pcm_s24le".
constexpr std::string_view codecName(AudioCodec codec) {
    switch (codec) {
    case AudioCodec::aac:
        return "aac";
    case AudioCodec::pcm16:
        return "pcm_s16le";
    case AudioCodec::pcm24:
        return "pcm_s24le";
    }
    return {};
}

struct VideoEncoding {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    FrameRate frameRate{30, 1};
    /// Empty: "high" for H.264, "main10" for HEVC, "standard" for ProRes.
    std::string profile{};
    /// Constant-quality factor for H.264 and HEVC (CRF); 0 keeps the encoder's default.
    int quality = 0;
    std::int64_t bitRate = 0;   ///< bits per second; 0 lets the encoder decide
    int keyFrameInterval = 0;   ///< frames; 0 keeps the encoder's default
    std::string speedPreset{};  ///< x264/x265 preset ("ultrafast" … "veryslow"); empty keeps "medium"
    int threadCount = 0;        ///< encoding threads; 0 lets FFmpeg choose by the machine's cores
    /// The Y'CbCr matrix, range, primaries and transfer written into the stream and used for conversion.
    ColorDescription color{YCbCrMatrix::bt709, ColorRange::limited, ColorPrimaries::bt709, TransferFunction::bt709};
    /// Clockwise quarter turns the player is to show the picture turned by, in degrees (0, 90, 180, 270),
    /// written as the track's display matrix; the frames themselves are stored unturned.
    int rotation = 0;
};

struct AudioEncoding {
    AudioCodec codec = AudioCodec::aac;
    int sampleRate = 48000;
    int channelCount = 2;
    std::int64_t bitRate = 0;  ///< AAC only; 0 gives 128 kbit/s per two channels
};

struct WriterSettings {
    ContainerFormat container = ContainerFormat::mp4;
    std::optional<VideoEncoding> video{};
    std::optional<AudioEncoding> audio{};
    /// Checked before every packet is written; a stop request ends the write with MediaError(cancelled).
    std::stop_token cancellation{};
};

}  // namespace Platform::Media
