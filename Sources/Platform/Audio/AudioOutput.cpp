/*
 * Drives one sink at a time, whose callback runs renderBuffer() to advance the clock and mix the
 * sources. Output begins on a null sink while a finder thread opens the device and, under
 * controlMutex_, swaps it in. That mutex also covers start, stop and offline pulls, so the sink
 * does not change in the middle of one. The clock takes one writer at a time, so a sink is stopped
 * before another starts or the clock is frozen.
 */
#include "Platform/Audio/AudioOutput.h"

#include <stdexcept>
#include <string>

#include "Platform/Audio/Internal/AudioSink.h"
#include "Platform/Audio/Internal/SourceMixer.h"
#include "Platform/Core/Log.h"

namespace Platform::Audio {

AudioOutput::AudioOutput(AudioOutputOptions options) : framesPerBuffer_(options.framesPerBuffer) {
    if (!options.format.isValid())
        throw std::invalid_argument("An audio output needs a positive rate and channel count.");
    if (framesPerBuffer_ == 0) throw std::invalid_argument("An audio output needs at least one frame per buffer.");
    format_ = options.format;
    sink_ = Internal::makeNullSink(format_, framesPerBuffer_);
    clock_ = std::make_unique<AudioClock>(format_.sampleRate);
    mixer_ = std::make_unique<Internal::SourceMixer>(format_, framesPerBuffer_);
    // Started last because findDevice() uses the sink, clock and mixer created above.
    if (options.device != AudioOutputOptions::Device::nullSink)
        deviceFinder_ = std::thread([this, device = options.device] { findDevice(device); });
}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard lock(controlMutex_);
        closing_ = true;
    }
    // Joining comes before stop(): a finder already past its closing_ check may still swap the
    // sink, and stop() must act on the one that stays.
    waitForDevice();
    stop();
    sink_.reset();  // before the mixer and clock its thread used
}

void AudioOutput::findDevice(AudioOutputOptions::Device device) {
    std::string failure;
    // Opening runs without controlMutex_, so start(), stop() and the queries are not held up by a
    // slow sound server.
    auto found = device == AudioOutputOptions::Device::jack
                     ? Internal::openJackSink(format_, framesPerBuffer_, &failure)
                     : Internal::openDeviceSink(format_, framesPerBuffer_, &failure);
    // Sources render in format_ and nothing here converts, so a sink with another format is given
    // up.
    if (found && found->format() != format_) {
        failure = found->name() + " plays " + std::to_string(found->format().sampleRate) + " Hz only";
        found.reset();
    }
    std::unique_lock lock(controlMutex_);
    if (closing_) return;
    if (found && running_) {
        // Playing already: the null sink hands over between two buffers, and the clock runs on.
        sink_->stop();
        // The null sink is already stopped, so two sink threads never run renderBuffer() together.
        if (!found->start([this](std::span<float> destination) { renderBuffer(destination, true); })) {
            failure = found->name() + " does not start";
            found.reset();
            // sink_ still holds the null sink, since the swap comes further down; restarting it
            // keeps playback and the clock going.
            sink_->start([this](std::span<float> destination) { renderBuffer(destination, true); });
        }
    }
    if (found) {
        // If the output is stopped, the device is just put in place here and a later start()
        // starts it.
        sink_ = std::move(found);
        sinkKind_ = AudioSinkKind::device;
        return;
    }
    silenceReason_ = "No sound output (" + failure + "): playing silently.";
    // Copied under the lock so that the log line can be written after releasing it.
    const auto reason = silenceReason_;
    lock.unlock();
    Core::Log::line("[Audio] ", reason);
}

void AudioOutput::waitForDevice() {
    if (deviceFinder_.joinable()) deviceFinder_.join();
}

std::string AudioOutput::silenceReason() const {
    std::lock_guard lock(controlMutex_);
    return silenceReason_;
}

AudioOutput& AudioOutput::shared() {
    static AudioOutput output;
    return output;
}

AudioFormat AudioOutput::format() const { return format_; }

AudioSinkKind AudioOutput::sinkKind() const {
    std::lock_guard lock(controlMutex_);
    return sinkKind_;
}

std::string AudioOutput::deviceName() const {
    std::lock_guard lock(controlMutex_);
    return sink_->name();
}

double AudioOutput::outputLatencySeconds() const {
    std::lock_guard lock(controlMutex_);
    return sink_->outputLatencySeconds();
}

void AudioOutput::start() {
    std::lock_guard lock(controlMutex_);
    if (running_) return;
    auto render = [this](std::span<float> destination) { renderBuffer(destination, true); };
    if (!sink_->start(render)) {
        // The message needs the failed sink's name, so it is built before sink_ is replaced.
        silenceReason_ = "No sound output (" + sink_->name() + " does not start): playing silently.";
        Core::Log::line("[Audio] ", silenceReason_);
        sink_ = Internal::makeNullSink(format_, framesPerBuffer_);
        sinkKind_ = AudioSinkKind::null;
        sink_->start(render);
    }
    running_ = true;
}

void AudioOutput::stop() {
    // Checked before taking the mutex: another thread may hold it while waiting for this very
    // render pass to end, and locking first would deadlock.
    requireOutsideRenderPass("stopped");
    std::lock_guard lock(controlMutex_);
    if (!running_) return;
    sink_->stop();
    // Freezing reads the clock and writes it back, so it must wait until the sink has stopped
    // calling beginBuffer().
    clock_->freeze();
    running_ = false;
}

void AudioOutput::dropQueued() {
    std::lock_guard lock(controlMutex_);
    sink_->dropQueued();
}

bool AudioOutput::isRunning() const {
    std::lock_guard lock(controlMutex_);
    return running_;
}

AudioOutput::SourceId AudioOutput::addSource(std::shared_ptr<AudioSource> source) {
    return mixer_->add(std::move(source));
}

bool AudioOutput::removeSource(SourceId id) { return mixer_->remove(id); }

std::size_t AudioOutput::sourceCount() const { return mixer_->sourceCount(); }

void AudioOutput::pullOffline(std::span<float> destination) {
    requireOutsideRenderPass("pulled offline");
    // Held for the whole pull, so start() cannot bring in a second renderer halfway.
    std::lock_guard lock(controlMutex_);
    if (running_) throw std::logic_error("An audio output cannot be pulled offline while it plays.");
    renderBuffer(destination, false);
}

void AudioOutput::renderBuffer(std::span<float> destination, bool running) {
    const auto frames = destination.size() / static_cast<std::size_t>(format_.channelCount);
    // Read before beginBuffer() moves the clock on: after two 512-frame buffers this is 1024, the
    // first frame of the third.
    const std::int64_t firstFrame = clock_->framesRendered();
    clock_->beginBuffer(static_cast<std::int64_t>(frames), running);
    // Just whole frames are mixed: 1025 values in stereo make 512 frames, so 1024 values are
    // passed on.
    mixer_->render(destination.first(format_.sampleCount(frames)), firstFrame);
}

void AudioOutput::requireOutsideRenderPass(const char* operation) const {
    // The test is per thread, so a render pass running on another thread does not make the call
    // throw.
    if (mixer_->isRenderingOnThisThread())
        throw std::logic_error(std::string("An audio output cannot be ") + operation + " from inside its render pass.");
}

}  // namespace Platform::Audio
