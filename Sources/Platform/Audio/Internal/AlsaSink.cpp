// The device sink on ALSA's default output: float samples interleaved, written by a thread of the sink's own.
// ALSA's own configuration decides where "default" plays: a sound card, or a sound server (PulseAudio,
// PipeWire) through its ALSA plug-in. Nothing here wakes JACK.

#include <alsa/asoundlib.h>

#include <mutex>
#include <string>
#include <utility>

#include "Platform/Audio/Internal/AudioSink.h"
#include "Platform/Audio/Internal/DeviceWriter.h"

namespace Platform::Audio::Internal {

namespace {

// The high latency, as a sound editor favours never dropping out over a fast answer to the keys.
constexpr unsigned wantedLatencyMicroseconds = 100'000;

// ALSA prints its errors (no card, no server) on standard error itself; the output reports a missing device
// once, in its own words, so ALSA's own lines are kept quiet. Set once per process.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&ignoreAlsaError); });
}

// An ALSA output as the writer sees it. alsa-lib serialises the streaming calls on one handle, so a drop from
// the thread that pauses reaches a write waiting for room on the writer's thread and ends it.
class AlsaDevice final : public QueuedDevice {
public:
    explicit AlsaDevice(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaDevice() override { snd_pcm_close(pcm_); }
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    long write(const float* samples, unsigned long frames) override { return snd_pcm_writei(pcm_, samples, frames); }
    bool recover(long error) override {
        // A drop that came after the writer readied the device for the block in hand: ready it again.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_SETUP) return prepare();
        return snd_pcm_recover(pcm_, static_cast<int>(error), 1) == 0;
    }
    void drop() override { snd_pcm_drop(pcm_); }
    bool prepare() override { return snd_pcm_prepare(pcm_) == 0; }

private:
    snd_pcm_t* const pcm_;
};

std::string outputName(const std::string& pcmName) {
    return pcmName == "default" ? "ALSA's default output" : "ALSA output " + pcmName;
}

class AlsaSink final : public AudioSink {
public:
    AlsaSink(snd_pcm_t* pcm, std::string name, AudioFormat format, std::size_t framesPerBuffer, double latency)
        : device_(pcm),
          name_(std::move(name)),
          format_(format),
          latency_(latency),
          writer_(device_, format, framesPerBuffer) {}

    ~AlsaSink() override { writer_.stop(); }

    AudioFormat format() const override { return format_; }
    std::string name() const override { return name_; }
    double outputLatencySeconds() const override { return latency_; }

    bool start(RenderFunction render) override { return writer_.start(std::move(render)); }
    void stop() override { writer_.stop(); }
    void dropQueued() override { writer_.dropQueued(); }

private:
    AlsaDevice device_;
    const std::string name_;
    const AudioFormat format_;
    const double latency_;
    DeviceWriter writer_;  // after the device it writes to
};

}  // namespace

std::unique_ptr<AudioSink> openAlsaSink(const std::string& pcmName, AudioFormat requested, std::size_t framesPerBuffer,
                                        std::string* failure) {
    silenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        if (failure) *failure = outputName(pcmName) + " does not open: " + snd_strerror(error);
        return nullptr;
    }
    // Resampling and channel mapping by ALSA's plug layer when the device has another format of its own, so the
    // output keeps the format its sources render in.
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(requested.channelCount),
                               static_cast<unsigned>(requested.sampleRate), 1, wantedLatencyMicroseconds);
    if (error < 0) {
        if (failure) *failure = outputName(pcmName) + " refuses the format: " + snd_strerror(error);
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    const double latency = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) == 0
                               ? static_cast<double>(bufferFrames) / requested.sampleRate
                               : wantedLatencyMicroseconds / 1e6;
    return std::make_unique<AlsaSink>(pcm, outputName(pcmName), requested, framesPerBuffer, latency);
}

std::unique_ptr<AudioSink> openDeviceSink(AudioFormat requested, std::size_t framesPerBuffer, std::string* failure) {
    return openAlsaSink("default", requested, framesPerBuffer, failure);
}

}  // namespace Platform::Audio::Internal
