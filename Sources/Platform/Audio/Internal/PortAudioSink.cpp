// The JACK sink on PortAudio: the default output of a running JACK server, float samples interleaved, driven
// by PortAudio's callback thread. Used only when JACK is asked for: starting PortAudio probes every host API it
// was built with, and JACK's probe starts threads in libjack even when no JACK server runs.

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "Platform/Audio/Internal/AudioSink.h"

namespace Platform::Audio::Internal {

namespace {

// PortAudio is initialised once per process, on first use, and terminated at exit: probing the host
// APIs is slow and noisy, and the library is not safe to initialise from several threads at once.
std::atomic<bool> started{false};

class PortAudioLibrary {
public:
    static bool available() {
        static PortAudioLibrary library;
        return library.initialised_;
    }
    ~PortAudioLibrary() {
        if (initialised_) Pa_Terminate();
    }

private:
    PortAudioLibrary() : initialised_((started = true, Pa_Initialize() == paNoError)) {}
    bool initialised_;
};

std::mutex& portAudioMutex() {
    static std::mutex mutex;
    return mutex;
}

class PortAudioSink final : public AudioSink {
public:
    PortAudioSink(AudioFormat format, std::string deviceName) : format_(format), deviceName_(std::move(deviceName)) {}

    ~PortAudioSink() override {
        if (!stream_) return;
        stop();
        std::lock_guard lock(portAudioMutex());
        Pa_CloseStream(stream_);
    }

    /// Opens the stream with this sink as the callback's user data; call with portAudioMutex() held.
    bool open(const PaStreamParameters& parameters, std::size_t framesPerBuffer) {
        return Pa_OpenStream(&stream_, nullptr, &parameters, format_.sampleRate, framesPerBuffer, paNoFlag,
                             &PortAudioSink::callback, this) == paNoError;
    }

    AudioFormat format() const override { return format_; }
    std::string name() const override { return deviceName_; }
    double outputLatencySeconds() const override {
        const PaStreamInfo* info = Pa_GetStreamInfo(stream_);
        return info ? info->outputLatency : 0.0;
    }

    bool start(RenderFunction render) override {
        stop();
        render_ = std::move(render);
        if (Pa_StartStream(stream_) != paNoError) {
            render_ = nullptr;
            return false;
        }
        started_ = true;
        return true;
    }

    void stop() override {
        if (!std::exchange(started_, false)) return;
        Pa_StopStream(stream_);  // returns once the last callback has finished
        render_ = nullptr;
    }

    // Installed as the stream's callback with the sink as user data; `render_` is set before the stream
    // starts and cleared after it stops, so the callback thread sees a stable function.
    static int callback(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* userData) {
        auto* sink = static_cast<PortAudioSink*>(userData);
        const std::span<float> buffer(static_cast<float*>(output), sink->format_.sampleCount(frameCount));
        sink->render_(buffer);
        return paContinue;
    }

private:
    PaStream* stream_ = nullptr;
    const AudioFormat format_;
    const std::string deviceName_;
    RenderFunction render_;
    bool started_ = false;
};

}  // namespace

bool portAudioStarted() { return started.load(); }

std::unique_ptr<AudioSink> openJackSink(AudioFormat requested, std::size_t framesPerBuffer, std::string* failure) {
    const auto fail = [failure](const char* reason) -> std::unique_ptr<AudioSink> {
        if (failure) *failure = reason;
        return nullptr;
    };
    std::lock_guard lock(portAudioMutex());
    if (!PortAudioLibrary::available()) return fail("PortAudio does not start");
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    const PaHostApiInfo* host = jack >= 0 ? Pa_GetHostApiInfo(jack) : nullptr;
    if (!host || host->defaultOutputDevice == paNoDevice) return fail("no JACK server runs");
    const PaDeviceIndex device = host->defaultOutputDevice;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 1) return fail("JACK offers no output");

    const AudioFormat deviceOwn{static_cast<int>(info->defaultSampleRate),
                                std::min(requested.channelCount, info->maxOutputChannels)};
    for (const AudioFormat& format : {requested, deviceOwn}) {
        if (!format.isValid()) continue;
        PaStreamParameters parameters{};
        parameters.device = device;
        parameters.channelCount = format.channelCount;
        parameters.sampleFormat = paFloat32;
        // The high latency: an editor favours never dropping out over a fast response to the keys.
        parameters.suggestedLatency = info->defaultHighOutputLatency;
        if (Pa_IsFormatSupported(nullptr, &parameters, format.sampleRate) != paFormatIsSupported) continue;

        auto sink = std::make_unique<PortAudioSink>(format, info->name ? info->name : "JACK output");
        if (sink->open(parameters, framesPerBuffer)) return sink;
    }
    return fail("JACK refuses the stream");
}

}  // namespace Platform::Audio::Internal
