#pragma once
// DynamicsProcessorUnit: a feed-forward compressor/expander with a linked stereo detector.
//
// Level detection: the mean square over the channels, smoothed by a one-pole that follows rises with
// the attack time and falls with the release time (time constants, in seconds); the level is that
// power in dB (RMS). Static curve, in dB, for a detected level L:
//   - above the threshold T: out = T + (L − T) / R, where the compression ratio R is the span from the
//     threshold to full scale over the head room H: R = max(1, −T / H) (T −20, H 5 gives 4:1);
//     `kneeWidth` > 0 rounds the corner over that many dB (quadratic knee);
//   - below the expansion threshold E: out = E − (E − L) · X for the expansion ratio X (downward
//     expansion; X 1 is off);
//   - otherwise unchanged.
// The gain (out − L) is then raised by the master gain. `compressionAmount()` reports the current gain
// reduction in dB (0 or negative), updated once per block. The detector runs on every sample; the gain
// is computed every 16 samples and ramped linearly between, a delay of a third of a millisecond.
//
// Sanitised ranges: threshold −40 … +20 dB, head room 0.1 … 40 dB, expansion ratio 1 … 50, expansion
// threshold −120 … 0 dB, attack 0.0001 … 0.2 s, release 0.01 … 3 s, master gain −40 … +40 dB, knee
// 0 … 40 dB; non-finite values take the default.

#include <atomic>
#include <cstdint>

#include "Platform/Audio/EffectUnit.h"

namespace Platform::Audio {

struct DynamicsSettings {
    float threshold = -20.0f;            ///< dB
    float headRoom = 5.0f;               ///< dB
    float expansionRatio = 1.0f;         ///< 1 = no expansion
    float expansionThreshold = -100.0f;  ///< dB
    float attackTime = 0.001f;           ///< s
    float releaseTime = 0.05f;           ///< s
    float masterGain = 0.0f;             ///< dB
    float kneeWidth = 0.0f;              ///< dB, 0 = hard knee
};

class DynamicsProcessorUnit final : public EffectUnit {
public:
    DynamicsProcessorUnit();

    void setThreshold(float decibels);
    void setHeadRoom(float decibels);
    void setExpansionRatio(float ratio);
    void setExpansionThreshold(float decibels);
    void setAttackTime(float seconds);
    void setReleaseTime(float seconds);
    void setMasterGain(float decibels);
    void setKneeWidth(float decibels);
    void setSettings(const DynamicsSettings& settings);
    /// The stored (sanitised) settings.
    DynamicsSettings settings() const;

    /// The compression ratio the threshold and head room give.
    float compressionRatio() const;
    /// The output level in dB (before master gain) for a steady detected level in dB: the static curve.
    double staticCurveDecibels(double inputDecibels) const;
    /// The gain reduction applied at the end of the last block, in dB (≤ 0).
    float compressionAmount() const { return compressionAmount_.load(std::memory_order_relaxed); }

protected:
    void allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) override;
    void clearState() noexcept override;
    void process(AudioBlock& block) noexcept override;

private:
    void store(std::atomic<float>& field, float value, float low, float high, float fallback);

    std::atomic<float> threshold_{-20.0f};
    std::atomic<float> headRoom_{5.0f};
    std::atomic<float> expansionRatio_{1.0f};
    std::atomic<float> expansionThreshold_{-100.0f};
    std::atomic<float> attackTime_{0.001f};
    std::atomic<float> releaseTime_{0.05f};
    std::atomic<float> masterGain_{0.0f};
    std::atomic<float> kneeWidth_{0.0f};
    std::atomic<float> compressionAmount_{0.0f};

    // Render thread.
    double detectorPower_ = 0.0;
    float appliedGain_ = -1.0f;  // below 0 until the first gain is computed
};

}  // namespace Platform::Audio
