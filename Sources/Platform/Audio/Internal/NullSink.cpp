// The null sink: a thread that renders buffers and throws them away, one buffer duration apart, so
// playback without a sound card keeps real time.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/Internal/AudioSink.h"

namespace Platform::Audio::Internal {

namespace {

using Clock = std::chrono::steady_clock;

// Further behind than this (a stalled machine, a debugger) the sink restarts its pacing from now
// instead of rendering the missed time in a burst, as a real device would drop it.
constexpr auto resyncThreshold = std::chrono::milliseconds(200);

class NullSink final : public AudioSink {
public:
    NullSink(AudioFormat format, std::size_t framesPerBuffer)
        : format_(format), framesPerBuffer_(framesPerBuffer > 0 ? framesPerBuffer : 512) {}
    ~NullSink() override { stop(); }

    AudioFormat format() const override { return format_; }
    std::string name() const override { return "Null output"; }
    double outputLatencySeconds() const override { return 0.0; }

    bool start(RenderFunction render) override {
        stop();
        {
            std::lock_guard lock(mutex_);
            stopRequested_ = false;
        }
        thread_ = std::thread([this, render = std::move(render)] { run(render); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            stopRequested_ = true;
        }
        wakeUp_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run(const RenderFunction& render) {
        std::vector<float> buffer(format_.sampleCount(framesPerBuffer_));
        auto anchor = Clock::now();
        std::int64_t framesSinceAnchor = 0;
        for (;;) {
            render(buffer);
            framesSinceAnchor += static_cast<std::int64_t>(framesPerBuffer_);
            const auto due = anchor + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                          static_cast<double>(framesSinceAnchor) / format_.sampleRate));
            if (Clock::now() - due > resyncThreshold) {
                anchor = Clock::now();
                framesSinceAnchor = 0;
            }
            std::unique_lock lock(mutex_);
            if (wakeUp_.wait_until(lock, due, [this] { return stopRequested_; })) return;
        }
    }

    const AudioFormat format_;
    const std::size_t framesPerBuffer_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stopRequested_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioSink> makeNullSink(AudioFormat format, std::size_t framesPerBuffer) {
    return std::make_unique<NullSink>(format, framesPerBuffer);
}

}  // namespace Platform::Audio::Internal
