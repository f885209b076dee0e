#pragma once
// MediaError: the one exception type of the media layer. Its message is complete and readable on its own
// (it names the file and the cause, with FFmpeg's text when FFmpeg reported the failure); `kind()` lets
// callers react without parsing the text.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Platform::Media {

class MediaError : public std::runtime_error {
public:
    enum class Kind {
        fileNotFound,     ///< nothing at the path
        refusedSource,    ///< not a local regular file (URL, device, folder), or a format that pulls in other files
        unreadableMedia,  ///< the file is not media FFmpeg can read, or is damaged
        noSuchTrack,      ///< the asked-for video or audio track does not exist
        noFrameAtTime,    ///< the time lies outside the track's frames
        decodingFailed,
        invalidArgument,  ///< a setting or argument the layer cannot honour
        encodingFailed,
        writingFailed,  ///< the output file could not be created, written or put in place
        cancelled,
    };

    MediaError(Kind kind, const std::string& message, std::filesystem::path path = {})
        : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}

    Kind kind() const { return kind_; }
    /// The media file concerned, when there is one.
    const std::filesystem::path& path() const { return path_; }

private:
    Kind kind_;
    std::filesystem::path path_;
};

}  // namespace Platform::Media
