/*
 * Turns a video or audio encoding description into an opened FFmpeg encoder context. For video,
 * the codec and profile first decide the pixel format, then the size and frame rate are checked,
 * the context is filled in, private options are set and the encoder is opened; audio follows the
 * same path without profiles or private options. Settings have to be in place before
 * avcodec_open2, which reads them to configure the encoder. Failures leave as MediaError, and the
 * owning handle frees a half-configured context on the way out.
 */
#include "Platform/Media/Internal/EncoderSetup.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "Platform/Media/Internal/FormatMapping.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace Platform::Media::Internal {
namespace {

// The names in these tables are also handed unchanged to the encoder's "profile" option, so an
// entry must be spelled as FFmpeg spells it.
constexpr std::array<std::string_view, 3> h264Profiles = {"baseline", "main", "high"};
constexpr std::array<std::string_view, 2> hevcProfiles = {"main", "main10"};
constexpr std::array<std::string_view, 6> proresProfiles = {"proxy", "lt", "standard", "hq", "4444", "4444xq"};

[[noreturn]] void refuse(const std::string& message) { throw MediaError(MediaError::Kind::invalidArgument, message); }

// Returns the fallback for an empty profile, otherwise the requested one if the table holds it.
// The match is exact and case-sensitive: "High" is refused for H.264 although "high" is accepted.
template <std::size_t N>
std::string chosenProfile(const VideoEncoding& encoding, const std::array<std::string_view, N>& known,
                          std::string_view fallback, std::string_view codecName) {
    if (encoding.profile.empty()) return std::string(fallback);
    for (std::string_view profile : known)
        if (profile == encoding.profile) return encoding.profile;
    refuse(std::string(codecName) + " has no profile \"" + encoding.profile + "\"");
}

std::string profileOf(const VideoEncoding& encoding) {
    switch (encoding.codec) {
    case VideoCodec::h264:
        return chosenProfile(encoding, h264Profiles, "high", "H.264");
    case VideoCodec::hevc:
        return chosenProfile(encoding, hevcProfiles, "main10", "HEVC");
    case VideoCodec::prores:
        return chosenProfile(encoding, proresProfiles, "standard", "ProRes");
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new codec is not handled above.
    return {};
}

const char* encoderName(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264:
        return "libx264";
    case VideoCodec::hevc:
        return "libx265";
    case VideoCodec::prores:
        return "prores_ks";
    }
    return "";
}

// Sets an option private to the encoder, so the context must have been allocated for that codec.
// An unknown name or unparsable value fails here as invalidArgument; a string option such as
// "preset" is only stored, and a bad value surfaces at avcodec_open2 as encodingFailed.
void setOption(AVCodecContext& context, const char* name, const std::string& value) {
    check(av_opt_set(context.priv_data, name, value.c_str(), 0), MediaError::Kind::invalidArgument,
          std::string("The encoder refuses ") + name + " \"" + value + "\"");
}

// Which encoders exist depends on how FFmpeg was built, hence the check. The codec belongs to
// FFmpeg and is not freed.
const AVCodec* findEncoder(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) throw MediaError(MediaError::Kind::encodingFailed, std::string("FFmpeg has no ") + name + " encoder");
    return codec;
}

// Allocating for a given codec also creates priv_data with that encoder's defaults, which
// setOption writes to.
CodecContextHandle allocate(const AVCodec* codec) {
    CodecContextHandle context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    return context;
}

}  // namespace

PixelFormat encoderPixelFormat(const VideoEncoding& encoding) {
    // Resolved for H.264 too, where the format does not depend on it, so that an unknown profile
    // is refused. An empty HEVC profile becomes "main10" and so gives yuv420p10.
    const std::string profile = profileOf(encoding);
    switch (encoding.codec) {
    case VideoCodec::h264:
        return PixelFormat::yuv420p;
    case VideoCodec::hevc:
        return profile == "main" ? PixelFormat::yuv420p : PixelFormat::yuv420p10;
    case VideoCodec::prores:
        // 4:4:4 profiles carry an alpha channel.
        return profile.starts_with("4444") ? PixelFormat::yuva444p10 : PixelFormat::yuv422p10;
    }
    return PixelFormat::yuv420p;
}

CodecContextHandle openVideoEncoder(const VideoEncoding& encoding, bool globalHeader) {
    const PixelFormat format = encoderPixelFormat(encoding);
    if (encoding.width <= 0 || encoding.height <= 0) refuse("A video encoding needs a positive width and height");
    // 4:2:2 halves chroma in width only, so an odd height is allowed there: 1920x1081 passes as
    // yuv422p10 but is refused as yuv420p.
    if (hasHalfWidthChroma(format) &&
        (encoding.width % 2 != 0 || (format != PixelFormat::yuv422p10 && encoding.height % 2 != 0)))
        refuse("Chroma-subsampled video needs an even width and height, not " + std::to_string(encoding.width) + "x" +
               std::to_string(encoding.height));
    if (!encoding.frameRate.isKnown()) refuse("A video encoding needs a positive frame rate");

    const AVCodec* codec = findEncoder(encoderName(encoding.codec));
    CodecContextHandle context = allocate(codec);
    context->width = encoding.width;
    context->height = encoding.height;
    context->pix_fmt = ffmpegPixelFormat(format);
    // The inverse of the frame rate, so one tick is one frame: 30000/1001 fps gives a time base of
    // 1001/30000, and timestamps count frames.
    context->time_base = AVRational{encoding.frameRate.denominator, encoding.frameRate.numerator};
    context->framerate = AVRational{encoding.frameRate.numerator, encoding.frameRate.denominator};
    context->sample_aspect_ratio = AVRational{1, 1};
    // Every picture written is whole (sources are deinterlaced as they are read): the file says so.
    context->field_order = AV_FIELD_PROGRESSIVE;
    // These four fields only label the stream; no pixels are converted here, so frames must
    // already match the description.
    context->colorspace = ffmpegColorSpace(encoding.color.matrix);
    context->color_range = encoding.color.range == ColorRange::full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    context->color_primaries = ffmpegPrimaries(encoding.color.primaries);
    context->color_trc = ffmpegTransfer(encoding.color.transfer);
    if (encoding.bitRate > 0) context->bit_rate = encoding.bitRate;
    if (encoding.keyFrameInterval > 0) context->gop_size = encoding.keyFrameInterval;
    // 0: as many threads as the encoder finds useful on this machine (FFmpeg's own default is one).
    context->thread_count = std::max(encoding.threadCount, 0);
    // Puts the codec's parameter sets in the context's extradata rather than in the stream, as
    // containers such as MP4 expect.
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const std::string profile = profileOf(encoding);
    setOption(*context, "profile", profile);
    // prores_ks has no "preset" or "crf" option and setOption would throw, so speed preset and
    // quality are ignored for ProRes. For the others, a quality of 0 means unset and leaves the
    // encoder's default.
    if (encoding.codec != VideoCodec::prores) {
        if (!encoding.speedPreset.empty()) setOption(*context, "preset", encoding.speedPreset);
        if (encoding.quality > 0) setOption(*context, "crf", std::to_string(encoding.quality));
    }
    // x265 prints through its own logger, which FFmpeg's log level does not reach.
    if (encoding.codec == VideoCodec::hevc) setOption(*context, "x265-params", "log-level=error");
    check(avcodec_open2(context.get(), codec, nullptr), MediaError::Kind::encodingFailed,
          std::string("Cannot open the ") + codec->name + " encoder");
    return context;
}

CodecContextHandle openAudioEncoder(const AudioEncoding& encoding, bool globalHeader) {
    if (encoding.sampleRate <= 0 || encoding.channelCount <= 0)
        refuse("An audio encoding needs a positive sample rate and channel count");
    // The codec's name doubles as the FFmpeg encoder name to look up.
    const std::string name(codecName(encoding.codec));
    const AVCodec* codec = findEncoder(name.c_str());
    CodecContextHandle context = allocate(codec);
    context->sample_rate = encoding.sampleRate;
    av_channel_layout_default(&context->ch_layout, encoding.channelCount);
    // One tick per sample, so timestamps count samples.
    context->time_base = AVRational{1, encoding.sampleRate};
    switch (encoding.codec) {
    case AudioCodec::aac:
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        // Without a requested rate, 64 kbit/s per channel: 128000 for stereo.
        context->bit_rate = encoding.bitRate > 0 ? encoding.bitRate : 64000 * encoding.channelCount;
        break;
    case AudioCodec::pcm16:
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        break;
    case AudioCodec::pcm24:
        // FFmpeg has no 24-bit sample format; the 24-bit PCM encoder takes 32-bit samples and
        // keeps their upper 24 bits.
        context->sample_fmt = AV_SAMPLE_FMT_S32;
        break;
    }
    if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(context.get(), codec, nullptr), MediaError::Kind::encodingFailed,
          "Cannot open the " + name + " encoder");
    return context;
}

}  // namespace Platform::Media::Internal
