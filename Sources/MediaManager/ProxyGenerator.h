#pragma once
// ProxyGenerator: writes a smaller, edit-friendly copy of a movie: ProRes 422 Proxy video at half or a
// quarter of the source's stored size with its pixel aspect ratio applied (square pixels; each side even, at
// least 2), deinterlaced, with AAC stereo sound at 48 kHz and 128 kbit/s, as a QuickTime movie named after the
// source (clip.mp4 gives clip_proxy.mov) in the given folder, which must exist. The picture keeps the source's
// rotation: the frames are stored unturned and the proxy's display matrix turns them as the source's does, so
// a portrait recording plays upright.
//
// The proxy is written to a temporary file beside its target and put in place only when the whole
// movie has been written: a failed, refused or cancelled generation leaves whatever proxy was there before
// byte for byte and no temporary file. Every frame and sound sample must decode and encode; a decoding
// failure fails the generation, and so does a source that ends before the last packet its index lists (a file
// cut short, even between two packets): a proxy of part of the movie is never made. Two generations of the
// same output at once are not interleaved: the second is refused (`alreadyGenerating`) while the first runs.
//
// The work runs in the calling task and blocks its thread while it decodes and encodes: callers start it
// on a worker executor. One generator may serve any number of threads at once.

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "CoreMediaPlus/Enumerations.h"
#include "MediaManager/ProxyStatus.h"
#include "Platform/Core/Task.h"

namespace MediaManager {

class ProxyGenerator {
public:
    class Error : public std::runtime_error {
    public:
        enum class Kind {
            writerSetupFailed,  ///< the proxy's encoders or file could not be set up
            readingFailed,      ///< the source could not be decoded to its end
            writingFailed,      ///< the proxy could not be encoded, written or put in place
            noVideoTrack,       ///< the source has no picture
            cancelled,
            alreadyGenerating,  ///< the same proxy file is being written by another generation
        };
        Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    using ProgressHandler = std::function<void(const ProxyStatus&)>;

    /// Writes the proxy of `source` and returns its file. Throws Error, or Platform::Media::MediaError when
    /// the source cannot be opened or probed. A stop request on `cancellation` ends it with `cancelled`
    /// before the next frame. `onProgress`, when given, hears generating(p) as the picture advances (at
    /// most once per whole percent), on the generating thread.
    Platform::Core::Task<std::filesystem::path> generateProxy(std::filesystem::path source,
                                                              CoreMediaPlus::ProxyPreset preset,
                                                              std::filesystem::path outputDirectory,
                                                              std::stop_token cancellation = {},
                                                              ProgressHandler onProgress = {});
    /// The same, reporting instead of throwing: generating(0%) first, then the progress as it advances,
    /// then exactly one of ready(url) and failed(reason). Never throws.
    Platform::Core::Task<> generateProxyWithProgress(std::filesystem::path source, CoreMediaPlus::ProxyPreset preset,
                                                     std::filesystem::path outputDirectory, ProgressHandler onStatus,
                                                     std::stop_token cancellation = {});

    /// The proxy's picture size for a source of `width` × `height` (its stored size): each side times 0.25
    /// (quarterResolution) or 0.5 (the others), truncated, rounded down to even, at least 2.
    static Size proxySize(int width, int height, CoreMediaPlus::ProxyPreset preset);
    /// Where the proxy of `source` goes in `outputDirectory`: its name without the last extension plus
    /// "_proxy.mov".
    static std::filesystem::path proxyURL(const std::filesystem::path& source,
                                          const std::filesystem::path& outputDirectory);

private:
    // Claims `output` for one generation; false while another holds it.
    bool claim(const std::filesystem::path& output);
    void release(const std::filesystem::path& output);
    std::filesystem::path write(const std::filesystem::path& source, CoreMediaPlus::ProxyPreset preset,
                                const std::filesystem::path& outputDirectory, std::stop_token cancellation,
                                const ProgressHandler& onProgress);

    std::mutex mutex_;
    std::set<std::filesystem::path> outputsInProgress_;
};

}  // namespace MediaManager
