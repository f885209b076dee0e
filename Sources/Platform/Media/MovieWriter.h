#pragma once
// MovieWriter: encodes video frames and audio into an MP4 or QuickTime movie (see WriterSettings).
//
// Frames (of any layout, half-float RGBA included) are converted explicitly to the encoding's pixel
// format and size (bicubic scaling, the encoding's matrix and range) and follow each other at the
// encoding's frame rate; a layout with alpha takes the frame's alpha as it is, or opaque for a frame without; audio of
// any rate and channel count is resampled to the encoding's. Everything goes to a temporary file next to the target,
// which `finish` renames into place. A failure, a cancellation or a writer destroyed before `finish` removes the
// temporary file and leaves whatever was at the target untouched; after a failure every further call throws.
//
// One writer serves one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "Platform/Media/AudioBuffer.h"
#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/WriterSettings.h"

namespace Platform::Media {

class MovieWriter {
public:
    /// Creates the temporary file and opens the encoders. Throws MediaError (invalidArgument for settings
    /// the encoders or container refuse, writingFailed, encodingFailed).
    MovieWriter(std::filesystem::path target, WriterSettings settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    /// Encodes the next video frame. Throws MediaError, also when the settings have no video.
    void appendVideo(const VideoFrame& frame);
    /// Encodes more audio. Throws MediaError, also when the settings have no audio.
    void appendAudio(const AudioBuffer& audio);
    /// Flushes the encoders, completes the file and puts it at the target. Throws MediaError.
    void finish();

    std::int64_t videoFrameCount() const;
    const std::filesystem::path& target() const { return target_; }

private:
    struct State;
    std::filesystem::path target_;
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Media
