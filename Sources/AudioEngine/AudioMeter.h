#pragma once
// AudioMeter: a level meter fed one block at a time. It publishes the peak and RMS of channels 0 and 1 in
// dBFS (channel 0 on both sides for a mono block), the louder side's peak and RMS, a peak hold that falls at
// `decayRate` dB per second and never below the current peak, and a clipping flag (a sample of magnitude
// 1.0 or more in the last block; it does not latch). Silence is −∞ dB, never a finite floor.
//
// Observation: `changed` announces each property whose value changed, after the update. The clock is
// injectable (seconds on a monotonic clock) so hold and decay can be tested without waiting. Not thread-safe:
// updates, resets and reads must not overlap.

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Core/Signal.h"

#include <functional>

namespace AudioEngine {

class AudioMeter {
public:
    enum class Property { peakLevel, rmsLevel, peakHold, leftPeak, rightPeak, leftRMS, rightRMS, clipping, decayRate };
    using Clock = std::function<double()>;

    /// Uses the system's uptime.
    AudioMeter();
    explicit AudioMeter(Clock clock);

    float peakLevel() const { return peakLevel_; }
    float rmsLevel() const { return rmsLevel_; }
    float peakHold() const { return peakHold_; }
    float leftPeak() const { return leftPeak_; }
    float rightPeak() const { return rightPeak_; }
    float leftRMS() const { return leftRMS_; }
    float rightRMS() const { return rightRMS_; }
    bool clipping() const { return clipping_; }
    float decayRate() const { return decayRate_; }
    void setDecayRate(float decibelsPerSecond);

    /// Measures `block` and updates every property. A block with no sample data or no frames changes nothing.
    void update(const Platform::Audio::AudioBlock& block);
    /// All levels to −∞, clipping off; the next update measures no elapsed time. Keeps `decayRate`.
    void reset();

    /// 20·log10(x) for x > 0, −∞ otherwise.
    static float linearToDBFS(float linear);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    template <class T>
    void store(T& field, T value, Property property);

    Clock clock_;
    float peakLevel_, rmsLevel_, peakHold_, leftPeak_, rightPeak_, leftRMS_, rightRMS_;
    bool clipping_ = false;
    float decayRate_ = 3.0f;
    double lastUpdateTime_ = 0.0;  // 0: no update yet
    Platform::Core::Signal<Property> changed_;
};

}  // namespace AudioEngine
