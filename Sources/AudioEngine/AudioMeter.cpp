/*
 * Turns audio blocks into decibel levels and announces those that changed. An update measures the
 * samples in linear scale, converts to dBFS, reads the clock once for the decay of the peak hold,
 * and then stores field by field. Reset puts the levels back to silence and forgets the time of
 * the last update.
 */
#include "AudioEngine/AudioMeter.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace AudioEngine {

namespace {

constexpr float silence = -std::numeric_limits<float>::infinity();

// CLOCK_BOOTTIME is unaffected by wall-clock changes and keeps counting during suspend, so a held
// peak also decays across a sleep.
double systemUptime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct ChannelLevels {
    float peak = 0.0f;
    double sumOfSquares = 0.0;
};

// fmax ignores a NaN sample, so the peak survives one; the sum does not and turns NaN, which
// linearToDBFS then maps to silence. Squares are summed in double to limit rounding over long
// blocks.
ChannelLevels measure(std::span<const float> samples) {
    ChannelLevels levels;
    for (const float sample : samples) {
        levels.peak = std::fmax(levels.peak, std::fabs(sample));
        levels.sumOfSquares += static_cast<double>(sample) * static_cast<double>(sample);
    }
    return levels;
}

}  // namespace

AudioMeter::AudioMeter() : AudioMeter(systemUptime) {}

AudioMeter::AudioMeter(Clock clock)
    : clock_(std::move(clock)),
      peakLevel_(silence),
      rmsLevel_(silence),
      peakHold_(silence),
      leftPeak_(silence),
      rightPeak_(silence),
      leftRMS_(silence),
      rightRMS_(silence) {}

// Zero, negative and NaN input all fail the comparison and give silence. An input of 0.5 gives
// about −6.02 dB.
float AudioMeter::linearToDBFS(float linear) { return linear > 0.0f ? 20.0f * std::log10(linear) : silence; }

template <class T>
void AudioMeter::store(T& field, T value, Property property) {
    // Equal infinities compare equal, so continued silence announces nothing.
    if (field == value) return;
    field = value;
    changed_.emit(property);
}

void AudioMeter::setDecayRate(float decibelsPerSecond) { store(decayRate_, decibelsPerSecond, Property::decayRate); }

void AudioMeter::update(const Platform::Audio::AudioBlock& block) {
    const std::size_t frames = block.frameCount();
    // Returns before the clock is read, so the next measured block also counts the time that
    // passed over skipped ones.
    if (frames == 0 || (block.channelCount() > 0 && block.channelPointers() == nullptr)) return;

    ChannelLevels left, right;
    if (block.channelCount() >= 1) left = right = measure(block.channel(0));
    if (block.channelCount() >= 2) right = measure(block.channel(1));
    const auto rms = [frames](const ChannelLevels& levels) {
        return static_cast<float>(std::sqrt(levels.sumOfSquares / static_cast<double>(frames)));
    };

    const float newLeftPeak = linearToDBFS(left.peak), newRightPeak = linearToDBFS(right.peak);
    const float newLeftRMS = linearToDBFS(rms(left)), newRightRMS = linearToDBFS(rms(right));

    const double now = clock_();
    const double elapsed = lastUpdateTime_ > 0.0 ? now - lastUpdateTime_ : 0.0;
    lastUpdateTime_ = now;

    store(leftPeak_, newLeftPeak, Property::leftPeak);
    store(rightPeak_, newRightPeak, Property::rightPeak);
    store(leftRMS_, newLeftRMS, Property::leftRMS);
    store(rightRMS_, newRightRMS, Property::rightRMS);
    store(peakLevel_, std::max(newLeftPeak, newRightPeak), Property::peakLevel);
    store(rmsLevel_, std::max(newLeftRMS, newRightRMS), Property::rmsLevel);
    // peakLevel_ must already hold this block's value. With a hold of −6 dB, a rate of 3 and 0.5 s
    // elapsed, the hold falls to −7.5 dB; a current peak of −4 dB would lift it to −4 instead.
    store(peakHold_, std::max(peakHold_ - static_cast<float>(elapsed) * decayRate_, peakLevel_), Property::peakHold);
    store(clipping_, std::max(left.peak, right.peak) >= 1.0f, Property::clipping);
}

void AudioMeter::reset() {
    for (auto [field, property] :
         {std::pair{&peakLevel_, Property::peakLevel}, std::pair{&rmsLevel_, Property::rmsLevel},
          std::pair{&peakHold_, Property::peakHold}, std::pair{&leftPeak_, Property::leftPeak},
          std::pair{&rightPeak_, Property::rightPeak}, std::pair{&leftRMS_, Property::leftRMS},
          std::pair{&rightRMS_, Property::rightRMS}})
        store(*field, silence, property);
    store(clipping_, false, Property::clipping);
    // Zero makes the next update take elapsed as 0, so the time before the reset causes no decay.
    lastUpdateTime_ = 0.0;
}

}  // namespace AudioEngine
