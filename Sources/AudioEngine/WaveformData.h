#pragma once
// The waveform overview of a media file's first audio track: per channel one row of buckets, each the
// minimum, maximum and RMS of the samples that fall into it, at `sampleRate` buckets per second of audio.
#include <stdexcept>
#include <string>
#include <vector>

namespace AudioEngine {

struct WaveformSample {
    float minValue = 0;
    float maxValue = 0;
    float rmsValue = 0;

    friend bool operator==(const WaveformSample&, const WaveformSample&) = default;
};

struct WaveformData {
    int channelCount = 0;
    int sampleRate = 0;  ///< buckets per second, as asked for (not the audio's sample rate)
    std::vector<std::vector<WaveformSample>> samples;  ///< one row per channel, all of one length

    friend bool operator==(const WaveformData&, const WaveformData&) = default;
};

class WaveformError : public std::runtime_error {
public:
    enum class Kind {
        noAudioTrack,  ///< no audio track, or no channel count or sample rate could be read
        readerFailed,  ///< the file could not be opened or decoded; the message is the reader's
    };
    WaveformError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace AudioEngine
