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
};

/// Opens the default output device in `requested`, or else in the device's own rate and a channel
/// count it supports; nothing when no device is found or none opens.
std::unique_ptr<AudioSink> openDeviceSink(AudioFormat requested, std::size_t framesPerBuffer);
/// A sink without a device that renders `framesPerBuffer` frames at a time, paced by the steady clock.
std::unique_ptr<AudioSink> makeNullSink(AudioFormat format, std::size_t framesPerBuffer);

}  // namespace Platform::Audio::Internal
