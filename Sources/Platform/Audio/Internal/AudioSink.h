#pragma once
// AudioSink: where an output's mixed buffers go — the sound device, or a null sink that discards them
// at real-time pace. A sink calls its render function on its own render thread, one buffer at a time,
// from `start` until `stop` returns.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "Platform/Audio/AudioFormat.h"

namespace Platform::Audio::Internal {

class AudioSink {
public:
    /// Fills one buffer of whole interleaved frames in the sink's format.
    using RenderFunction = std::function<void(std::span<float>)>;

    virtual ~AudioSink() = default;

    virtual AudioFormat format() const = 0;
    virtual std::string name() const = 0;
    /// Seconds between rendering a sample and hearing it; 0 for the null sink.
    virtual double outputLatencySeconds() const = 0;

    /// Starts calling `render`; false when the device refuses to start (nothing is called then).
    virtual bool start(RenderFunction render) = 0;
    /// Stops; when it returns no render call is running or will run. Idempotent.
    virtual void stop() = 0;
    /// Forgets the sound rendered but not yet heard (a pause), so none of it plays later; rendering goes on.
    /// Safe from any thread. Nothing to forget where no sound waits beyond the buffer being rendered.
    virtual void dropQueued() {}
};

/// Opens the ALSA output `pcmName` as ALSA's configuration names it ("default", "null") in `requested`; nothing
/// when it does not open, with the reason in `failure` when given.
std::unique_ptr<AudioSink> openAlsaSink(const std::string& pcmName, AudioFormat requested, std::size_t framesPerBuffer,
                                        std::string* failure = nullptr);
/// Opens ALSA's default output (a sound card, or a sound server through its ALSA plug-in) in `requested`;
/// nothing when it does not open, with the reason in `failure` when given.
std::unique_ptr<AudioSink> openDeviceSink(AudioFormat requested, std::size_t framesPerBuffer,
                                          std::string* failure = nullptr);
/// Opens the default output of a running JACK server through PortAudio, in `requested` or else in the server's
/// own rate; nothing when there is none, with the reason in `failure` when given. Only when JACK is asked for:
/// starting PortAudio probes every host API it was built with, JACK's among them.
std::unique_ptr<AudioSink> openJackSink(AudioFormat requested, std::size_t framesPerBuffer,
                                        std::string* failure = nullptr);
/// Whether this process has started PortAudio (only a JACK output does).
bool portAudioStarted();
/// A sink without a device that renders `framesPerBuffer` frames at a time, paced by the steady clock.
std::unique_ptr<AudioSink> makeNullSink(AudioFormat format, std::size_t framesPerBuffer);

}  // namespace Platform::Audio::Internal
