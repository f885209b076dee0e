#pragma once
// AudioReader: decodes one audio track of a media file into 32-bit float PCM, channels interleaved,
// resampled and remixed on request through libswresample. A mono source remixed to more channels puts
// the full signal on every channel (not the −3 dB pan law of FFmpeg's default matrix); a downmix keeps the
// standard balance scaled so that it never exceeds full scale (see Internal/ChannelRemix.h).
//
// Reading is sequential from the file's time zero or from the sample at a sought time; buffer times count
// output samples from time zero, so consecutive buffers join without gaps, and a track that starts after the
// file's others (a camera's sound a little after its picture) begins with silence up to its first sample. One
// reader serves one thread at a time; it keeps its file open until destroyed.

#include <filesystem>
#include <memory>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AssetInfo.h"
#include "Platform/Media/AudioBuffer.h"

namespace Platform::Media {

struct AudioReaderOptions {
    int audioTrack = 0;    ///< which audio track, counted among the audio tracks in stream order
    int sampleRate = 0;    ///< output rate; 0 keeps the track's
    int channelCount = 0;  ///< output channels; 0 keeps the track's
    /// A read error before the end of the file (a truncated file) or a packet the decoder refuses throws
    /// MediaError(decodingFailed) instead of ending the input or being skipped.
    bool failOnDamage = false;
};

class AudioReader {
public:
    /// Opens the file and the decoder. Throws MediaError (fileNotFound, refusedSource, unreadableMedia,
    /// noSuchTrack, decodingFailed, invalidArgument for a negative rate or channel count).
    explicit AudioReader(const std::filesystem::path& path, const AudioReaderOptions& options = {});
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioTrackInfo& track() const;
    int sampleRate() const;    ///< of the buffers read
    int channelCount() const;  ///< of the buffers read

    /// The next run of samples, or nothing at the end of the track.
    std::optional<AudioBuffer> read();
    /// Everything from the current position to the end, as one buffer.
    AudioBuffer readAll();
    /// The next read starts with the sample at `time` (counted at the output rate), silence where the track has not
    /// begun. Throws MediaError(invalidArgument) for a non-numeric or negative time.
    void seek(const Core::MediaTime& time);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Media
