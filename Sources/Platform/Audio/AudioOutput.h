#pragma once
// AudioOutput: the one owner of the sound output. It mixes every source added to it (a plain sum, in
// the output's format) and hands the result to the output device: ALSA's default output (a sound card, or
// PulseAudio or PipeWire through their ALSA plug-ins), or a JACK server through PortAudio only when JACK is
// asked for. It starts on a null sink that pulls buffers at real-time pace on its own thread, and looks for
// the device on a thread of its own, so that neither a slow sound server nor a missing one holds up whoever
// made it; once the device is open in the output's format, playback moves onto it (the clock runs on). When
// no device opens or starts — a machine without a sound card or sound server, CI, headless runs — it stays on
// the null sink, so playback keeps time everywhere, and says so once in the log ("[Audio] ").
//
// Its `clock()` counts the frames it has rendered; a player playing audio uses it as master clock.
// Every method is safe from any thread, except that `stop`, `removeSource` and `pullOffline` must not
// be called from a source's `render` (they would wait for the render pass they are in); doing so
// throws std::logic_error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "Platform/Audio/AudioClock.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/AudioSource.h"

namespace Platform::Audio {

namespace Internal {
class AudioSink;
class SourceMixer;
}  // namespace Internal

struct AudioOutputOptions {
    enum class Device {
        automatic,  ///< ALSA's default output, or the null sink when it does not open
        jack,       ///< the default output of a running JACK server, or the null sink when there is none
        nullSink,   ///< always the null sink
    };
    Device device = Device::automatic;
    /// The output's format; a device that cannot play it (after ALSA's own conversion) is not used.
    AudioFormat format{};
    std::size_t framesPerBuffer = 512;
};

enum class AudioSinkKind { device, null };

class AudioOutput {
public:
    using SourceId = std::uint64_t;

    /// Opens the null sink now and starts looking for the device (unless the null sink is asked for); the
    /// output starts stopped.
    explicit AudioOutput(AudioOutputOptions options = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// The process-wide output on the default device, opened on first use with default options.
    static AudioOutput& shared();

    /// The format every source renders in; fixed for the output's life.
    AudioFormat format() const;
    /// The sink in use: `null` until the device has been found, and when there is none or it refuses to start.
    AudioSinkKind sinkKind() const;
    std::string deviceName() const;
    /// Waits until the device has been looked for (at once when it was not to be, or has been).
    void waitForDevice();
    /// Why the output plays silently, once that is known; empty while it plays on a device or still looks.
    std::string silenceReason() const;
    /// Seconds from rendering a sample to hearing it (0 on the null sink).
    double outputLatencySeconds() const;

    /// Starts rendering; does nothing when running. A device that fails to start is given up for the
    /// null sink in the same format.
    void start();
    /// Stops rendering and freezes the clock; when it returns no source is being called. Idempotent.
    void stop();
    bool isRunning() const;
    /// Forgets the sound rendered but not yet heard (a pause): what the device still holds does not play on,
    /// and no buffer rendered before this call is handed to the device after it. Rendering goes on.
    void dropQueued();

    /// Adds a source to the mix; it is called from the next buffer on. Throws std::invalid_argument for null.
    SourceId addSource(std::shared_ptr<AudioSource> source);
    /// Removes a source; once this returns the source is never called again (it waits out a render pass
    /// in progress, one buffer at most, so never call it while holding a lock a source takes). False for
    /// an unknown id.
    bool removeSource(SourceId id);
    std::size_t sourceCount() const;

    const AudioClock& clock() const { return *clock_; }

    /// Renders the mix into `destination` (whole interleaved frames) on the calling thread, advancing
    /// the clock, as the device would: for offline rendering while the output is stopped. Throws
    /// std::logic_error while running.
    void pullOffline(std::span<float> destination);

private:
    void findDevice(AudioOutputOptions::Device device);
    void renderBuffer(std::span<float> destination, bool running);
    void requireOutsideRenderPass(const char* operation) const;

    mutable std::mutex controlMutex_;  // serialises start, stop, offline pulls and sink changes
    AudioFormat format_;
    std::size_t framesPerBuffer_;
    std::unique_ptr<AudioClock> clock_;
    std::unique_ptr<Internal::SourceMixer> mixer_;
    std::unique_ptr<Internal::AudioSink> sink_;  // guarded by controlMutex_
    AudioSinkKind sinkKind_ = AudioSinkKind::null;
    std::string silenceReason_;  // guarded by controlMutex_
    bool running_ = false;
    bool closing_ = false;      // guarded by controlMutex_: a device found now is not used
    std::thread deviceFinder_;  // started last, joined first
};

}  // namespace Platform::Audio
