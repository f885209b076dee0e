#pragma once
// Internal to Platform/Media: owning handles for the FFmpeg objects the layer uses, and FFmpeg error
// text. The one header of ours that includes FFmpeg's headers: the other internal headers that need
// FFmpeg types include it, .cpp files of this folder include those, and no public header includes any.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Media/MediaError.h"

namespace Platform::Media::Internal {

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct ScaleContextDeleter {
    void operator()(SwsContext* context) const noexcept { sws_freeContext(context); }
};
struct ResampleContextDeleter {
    void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};

using CodecContextHandle = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FrameHandle = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketHandle = std::unique_ptr<AVPacket, PacketDeleter>;
using ScaleContextHandle = std::unique_ptr<SwsContext, ScaleContextDeleter>;
using ResampleContextHandle = std::unique_ptr<SwrContext, ResampleContextDeleter>;

/// A demuxing context opened by `avformat_open_input`, with the I/O context we supplied for it and the
/// object that I/O context reads from. Closing order matters: the format context first (it never frees
/// a caller's I/O context), then the I/O context, then its source.
class InputContextHandle {
public:
    InputContextHandle() = default;
    InputContextHandle(AVFormatContext* context, AVIOContext* io, std::shared_ptr<void> ioSource)
        : context_(context), io_(io), ioSource_(std::move(ioSource)) {}
    InputContextHandle(InputContextHandle&& other) noexcept;
    InputContextHandle& operator=(InputContextHandle&& other) noexcept;
    InputContextHandle(const InputContextHandle&) = delete;
    InputContextHandle& operator=(const InputContextHandle&) = delete;
    ~InputContextHandle() { reset(); }

    /// Takes ownership of the context opened on this handle's I/O context.
    void attach(AVFormatContext* context) noexcept { context_ = context; }
    AVFormatContext* get() const { return context_; }
    AVFormatContext* operator->() const { return context_; }
    void reset() noexcept;

private:
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    std::shared_ptr<void> ioSource_;
};

/// A muxing context writing through our own I/O context into an object of ours; freed in that order.
class OutputContextHandle {
public:
    OutputContextHandle() = default;
    OutputContextHandle(AVFormatContext* context, AVIOContext* io, std::shared_ptr<void> ioTarget)
        : context_(context), io_(io), ioTarget_(std::move(ioTarget)) {}
    OutputContextHandle(OutputContextHandle&& other) noexcept;
    OutputContextHandle& operator=(OutputContextHandle&& other) noexcept;
    OutputContextHandle(const OutputContextHandle&) = delete;
    OutputContextHandle& operator=(const OutputContextHandle&) = delete;
    ~OutputContextHandle() { reset(); }

    AVFormatContext* get() const { return context_; }
    AVFormatContext* operator->() const { return context_; }
    void reset() noexcept;

private:
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    std::shared_ptr<void> ioTarget_;
};

FrameHandle allocateFrame();
PacketHandle allocatePacket();

/// FFmpeg's text for an error code ("Invalid data found when processing input"); `av_err2str` is a
/// compound literal macro that C++ does not accept.
std::string errorText(int errorCode);

/// Throws MediaError(kind, "<what>: <FFmpeg text>", path) when `result` is negative; returns it otherwise.
int check(int result, MediaError::Kind kind, std::string_view what, const std::filesystem::path& path = {});

/// Quietens FFmpeg's own logging to errors, once per process; our exceptions carry the details.
void configureLogging();

}  // namespace Platform::Media::Internal
