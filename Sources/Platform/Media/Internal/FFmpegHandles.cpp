/*
 * Implements the move and release logic of the demuxing and muxing handles, plus the allocation,
 * error and logging helpers used around FFmpeg calls. Each handle owns a format context, an I/O
 * context and the object behind it, and reset releases them in that order, leaving the handle
 * empty and reusable.
 */
#include "Platform/Media/Internal/FFmpegHandles.h"

#include <mutex>
#include <utility>

namespace Platform::Media::Internal {

// Nulling the source's raw pointers keeps its destructor from freeing what this handle now owns.
InputContextHandle::InputContextHandle(InputContextHandle&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      io_(std::exchange(other.io_, nullptr)),
      ioSource_(std::move(other.ioSource_)) {}

InputContextHandle& InputContextHandle::operator=(InputContextHandle&& other) noexcept {
    // Without this test, self-assignment would release the very objects being moved.
    if (this != &other) {
        reset();
        context_ = std::exchange(other.context_, nullptr);
        io_ = std::exchange(other.io_, nullptr);
        ioSource_ = std::move(other.ioSource_);
    }
    return *this;
}

void InputContextHandle::reset() noexcept {
    if (context_) avformat_close_input(&context_);
    if (io_) {
        // avio_context_free leaves the buffer alone. It is freed through the I/O context because
        // FFmpeg may have replaced the one first supplied.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    ioSource_.reset();
}

OutputContextHandle::OutputContextHandle(OutputContextHandle&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)),
      io_(std::exchange(other.io_, nullptr)),
      ioTarget_(std::move(other.ioTarget_)) {}

OutputContextHandle& OutputContextHandle::operator=(OutputContextHandle&& other) noexcept {
    if (this != &other) {
        reset();
        context_ = std::exchange(other.context_, nullptr);
        io_ = std::exchange(other.io_, nullptr);
        ioTarget_ = std::move(other.ioTarget_);
    }
    return *this;
}

// Only releases memory: no trailer is written here, so finishing the file must come before.
void OutputContextHandle::reset() noexcept {
    if (context_) {
        context_->pb = nullptr;  // ours, freed below
        avformat_free_context(context_);
        context_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    ioTarget_.reset();
}

FrameHandle allocateFrame() {
    FrameHandle frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketHandle allocatePacket() {
    PacketHandle packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

std::string errorText(int errorCode) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(errorCode, buffer, sizeof buffer) < 0) return "error " + std::to_string(errorCode);
    return buffer;
}

// Non-negative results pass through, so a call returning a count or index can be wrapped directly.
int check(int result, MediaError::Kind kind, std::string_view what, const std::filesystem::path& path) {
    if (result < 0) throw MediaError(kind, std::string(what) + ": " + errorText(result), path);
    return result;
}

void configureLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace Platform::Media::Internal
