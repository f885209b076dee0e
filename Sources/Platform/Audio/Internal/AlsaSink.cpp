// The device sink on ALSA's default output: float samples interleaved, written by a thread of the sink's own.
// ALSA's own configuration decides where "default" plays: a sound card, or a sound server (PulseAudio,
// PipeWire) through its ALSA plug-in. Nothing here wakes JACK.

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Audio/Internal/AudioSink.h"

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

class AlsaSink final : public AudioSink {
public:
    AlsaSink(snd_pcm_t* pcm, AudioFormat format, std::size_t framesPerBuffer, double latency)
        : pcm_(pcm), format_(format), latency_(latency), buffer_(format.sampleCount(framesPerBuffer)) {}

    ~AlsaSink() override {
        stop();
        snd_pcm_close(pcm_);
    }

    AudioFormat format() const override { return format_; }
    std::string name() const override { return "ALSA default output"; }
    double outputLatencySeconds() const override { return latency_; }

    bool start(RenderFunction render) override {
        stop();
        if (snd_pcm_prepare(pcm_) < 0) return false;
        render_ = std::move(render);
        running_ = true;
        thread_ = std::thread([this] { play(); });
        return true;
    }

    void stop() override {
        if (!thread_.joinable()) return;
        running_ = false;
        thread_.join();
        snd_pcm_drop(pcm_);
        render_ = nullptr;
    }

private:
    // Renders a buffer and writes it, again and again: the device's pace (a full ring blocks the write) is the
    // output's pace. An underrun is recovered from; a device that goes away ends the loop, in silence.
    void play() {
        const auto frames =
            static_cast<snd_pcm_uframes_t>(buffer_.size() / static_cast<std::size_t>(format_.channelCount));
        while (running_) {
            render_(buffer_);
            const float* next = buffer_.data();
            snd_pcm_uframes_t left = frames;
            while (left > 0 && running_) {
                const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, next, left);
                if (written < 0) {
                    if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return;
                    continue;
                }
                left -= static_cast<snd_pcm_uframes_t>(written);
                next += static_cast<std::size_t>(written) * static_cast<std::size_t>(format_.channelCount);
            }
        }
    }

    snd_pcm_t* const pcm_;
    const AudioFormat format_;
    const double latency_;
    std::vector<float> buffer_;
    RenderFunction render_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioSink> openDeviceSink(AudioFormat requested, std::size_t framesPerBuffer, std::string* failure) {
    silenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        if (failure) *failure = std::string("ALSA's default output does not open: ") + snd_strerror(error);
        return nullptr;
    }
    // Resampling and channel mapping by ALSA's plug layer when the device has another format of its own, so the
    // output keeps the format its sources render in.
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(requested.channelCount),
                               static_cast<unsigned>(requested.sampleRate), 1, wantedLatencyMicroseconds);
    if (error < 0) {
        if (failure) *failure = std::string("ALSA's default output refuses the format: ") + snd_strerror(error);
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    const double latency = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) == 0
                               ? static_cast<double>(bufferFrames) / requested.sampleRate
                               : wantedLatencyMicroseconds / 1e6;
    return std::make_unique<AlsaSink>(pcm, requested, framesPerBuffer, latency);
}

}  // namespace Platform::Audio::Internal
