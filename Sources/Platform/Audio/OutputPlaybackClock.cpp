/*
 * Turns an output's frame counter into nanoseconds, computed afresh on each reading from the
 * output's own clock.
 */
#include "Platform/Audio/OutputPlaybackClock.h"

#include "Platform/Core/IntegerMath.h"

namespace Platform::Audio {

namespace {

class OutputClock final : public Media::PlaybackClock {
public:
    explicit OutputClock(const AudioClock& clock) : clock_(clock) {}
    std::int64_t now() const override { return framesToNanoseconds(clock_.currentFrame(), clock_.sampleRate()); }

private:
    const AudioClock& clock_;
};

}  // namespace

std::int64_t framesToNanoseconds(std::int64_t frames, int sampleRate) {
    // The product needs 128 bits: at 48000 Hz it would pass the 64-bit range after about 53 hours.
    // The division truncates, so 1 frame gives 20833 ns.
    return static_cast<std::int64_t>(static_cast<Core::Int128>(frames) * 1'000'000'000 / sampleRate);
}

std::shared_ptr<const Media::PlaybackClock> makeOutputPlaybackClock(const AudioOutput& output) {
    return std::make_shared<OutputClock>(output.clock());
}

std::int64_t outputLatencyNanoseconds(const AudioOutput& output) {
    return static_cast<std::int64_t>(output.outputLatencySeconds() * 1e9);
}

}  // namespace Platform::Audio
