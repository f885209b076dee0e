/*
 * Turns the measured level of a block into a gain that falls for loud or very quiet input, and
 * multiplies the samples by it in place. The settings sit in separate atomics, written through one
 * clamping helper and read by process at the start of a block. From there the path runs from
 * smoothed power to a level in dB, through the curve, to a ramped linear gain. Detector power and
 * the last gain carry over between blocks, so a block boundary does not restart the envelope;
 * clearState does.
 */
#include "Platform/Audio/DynamicsProcessorUnit.h"

#include <algorithm>
#include <cmath>

#include "Platform/Audio/Internal/Sanitise.h"

namespace Platform::Audio {

namespace {

constexpr double minimumPower = 1e-30;       // −300 dB: the detector's floor, so the log stays finite
constexpr double maximumReduction = -120.0;  // dB: expansion never cuts deeper
constexpr std::size_t gainInterval = 16;

// Share of the remaining gap closed per sample: 0.001 s at 48000 Hz gives about 0.021, so 48
// samples cover some 63 % of a step. The clamped times are above zero, which keeps the division
// finite.
double smoothingCoefficient(double seconds, double sampleRate) { return 1.0 - std::exp(-1.0 / (seconds * sampleRate)); }

struct Curve {
    double threshold, ratio, knee, expansionThreshold, expansionRatio;

    // Gain in dB (≤ 0) for a detected level in dB.
    double gain(double level) const {
        double out = level;
        // Tested first because the knee reaches to both sides of the threshold. With threshold
        // −20, ratio 4 and knee 10, a level of −20 gives over = 5 and out = −20.94.
        if (knee > 0.0 && std::abs(level - threshold) <= knee / 2.0) {
            const double over = level - threshold + knee / 2.0;
            out = level + (1.0 / ratio - 1.0) * over * over / (2.0 * knee);
        } else if (level > threshold) {
            out = threshold + (level - threshold) / ratio;
        } else if (level < expansionThreshold) {
            // Threshold −60 and ratio 2 take −70 to −80, a gain of −10. Where the two ranges
            // overlap, compression wins, being tested earlier.
            out = expansionThreshold - (expansionThreshold - level) * expansionRatio;
        }
        return std::max(out - level, maximumReduction);
    }
};

}  // namespace

DynamicsProcessorUnit::DynamicsProcessorUnit() = default;

void DynamicsProcessorUnit::store(std::atomic<float>& field, float value, float low, float high, float fallback) {
    field.store(Internal::sanitised(value, low, high, fallback), std::memory_order_relaxed);
}

void DynamicsProcessorUnit::setThreshold(float decibels) { store(threshold_, decibels, -40.0f, 20.0f, -20.0f); }
void DynamicsProcessorUnit::setHeadRoom(float decibels) { store(headRoom_, decibels, 0.1f, 40.0f, 5.0f); }
void DynamicsProcessorUnit::setExpansionRatio(float ratio) { store(expansionRatio_, ratio, 1.0f, 50.0f, 1.0f); }
void DynamicsProcessorUnit::setExpansionThreshold(float decibels) {
    store(expansionThreshold_, decibels, -120.0f, 0.0f, -100.0f);
}
void DynamicsProcessorUnit::setAttackTime(float seconds) { store(attackTime_, seconds, 0.0001f, 0.2f, 0.001f); }
void DynamicsProcessorUnit::setReleaseTime(float seconds) { store(releaseTime_, seconds, 0.01f, 3.0f, 0.05f); }
void DynamicsProcessorUnit::setMasterGain(float decibels) { store(masterGain_, decibels, -40.0f, 40.0f, 0.0f); }
void DynamicsProcessorUnit::setKneeWidth(float decibels) { store(kneeWidth_, decibels, 0.0f, 40.0f, 0.0f); }

void DynamicsProcessorUnit::setSettings(const DynamicsSettings& s) {
    setThreshold(s.threshold);
    setHeadRoom(s.headRoom);
    setExpansionRatio(s.expansionRatio);
    setExpansionThreshold(s.expansionThreshold);
    setAttackTime(s.attackTime);
    setReleaseTime(s.releaseTime);
    setMasterGain(s.masterGain);
    setKneeWidth(s.kneeWidth);
}

DynamicsSettings DynamicsProcessorUnit::settings() const {
    // Positional: the order must follow the fields of DynamicsSettings.
    return {threshold_.load(),  headRoom_.load(),    expansionRatio_.load(), expansionThreshold_.load(),
            attackTime_.load(), releaseTime_.load(), masterGain_.load(),     kneeWidth_.load()};
}

// Head room is at least 0.1, so the quotient is finite and at most 400. A threshold of −3 with
// head room 5 would give 0.6, which is raised to 1: no compression.
float DynamicsProcessorUnit::compressionRatio() const {
    // The span from the threshold up to full scale is squeezed into the head room.
    return std::max(1.0f, -threshold_.load() / headRoom_.load());
}

double DynamicsProcessorUnit::staticCurveDecibels(double inputDecibels) const {
    const Curve curve{threshold_.load(), compressionRatio(), kneeWidth_.load(), expansionThreshold_.load(),
                      expansionRatio_.load()};
    return inputDecibels + curve.gain(inputDecibels);
}

void DynamicsProcessorUnit::allocate(const AudioFormat&, std::size_t) {}

void DynamicsProcessorUnit::clearState() noexcept {
    detectorPower_ = 0.0;
    // Negative marks that no gain exists yet: the next group takes its target at once instead of
    // ramping from an old value.
    appliedGain_ = -1.0f;
    compressionAmount_.store(0.0f, std::memory_order_relaxed);
}

void DynamicsProcessorUnit::process(AudioBlock& block) noexcept {
    const double sampleRate = format().sampleRate;
    const Curve curve{threshold_.load(std::memory_order_relaxed), compressionRatio(),
                      kneeWidth_.load(std::memory_order_relaxed), expansionThreshold_.load(std::memory_order_relaxed),
                      expansionRatio_.load(std::memory_order_relaxed)};
    const double attack = smoothingCoefficient(attackTime_.load(std::memory_order_relaxed), sampleRate);
    const double release = smoothingCoefficient(releaseTime_.load(std::memory_order_relaxed), sampleRate);
    const double masterGain = masterGain_.load(std::memory_order_relaxed);
    const int channels = block.channelCount();
    float* const* samples = block.channelPointers();

    // The detector runs every sample; the gain is computed every `gainInterval` samples and ramped
    // linearly in between, which spares two transcendental calls per sample at a delay of 0.3 ms.
    double reduction = 0.0;
    const std::size_t frames = block.frameCount();
    // The detector's recursion, written so only one multiply-add waits on the previous sample: both
    // candidate updates are computed and the rising/falling test picks one (no branch to mispredict).
    const double attackKeep = 1.0 - attack, releaseKeep = 1.0 - release;
    const double perChannel = 1.0 / channels;
    double detector = detectorPower_;
    for (std::size_t start = 0; start < frames; start += gainInterval) {
        // 100 frames make six groups of 16 and one of 4; the step below divides by this count, so
        // a short group still reaches its target.
        const std::size_t count = std::min(gainInterval, frames - start);
        // The whole group is measured before it is scaled in place, so the detector hears the
        // input and not its own gain.
        for (std::size_t f = start; f < start + count; ++f) {
            double power = 0.0;
            for (int c = 0; c < channels; ++c) power += static_cast<double>(samples[c][f]) * samples[c][f];
            power *= perChannel;
            const double rising = attack * power + attackKeep * detector;
            const double falling = release * power + releaseKeep * detector;
            detector = power > detector ? rising : falling;
        }
        detectorPower_ = detector;
        const double level = 10.0 * std::log10(std::max(detector, minimumPower));
        reduction = curve.gain(level);
        const auto target = static_cast<float>(Internal::decibelsToGain(reduction + masterGain));
        const float from = appliedGain_ < 0.0f ? target : appliedGain_;
        // From 1 to 0.5 over 16 samples the step is −0.03125; the i + 1 below makes the last
        // sample land on the target.
        const float step = (target - from) / static_cast<float>(count);
        for (int c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < count; ++i) samples[c][start + i] *= from + step * static_cast<float>(i + 1);
        appliedGain_ = target;
    }
    // The last group's value, without master gain. EffectUnit::render passes no empty block on, so
    // at least one group has run.
    compressionAmount_.store(static_cast<float>(reduction), std::memory_order_relaxed);
}

}  // namespace Platform::Audio
