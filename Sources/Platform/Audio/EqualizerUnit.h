#pragma once
// EqualizerUnit: a multi-band parametric equaliser of RBJ-cookbook biquads ("Audio EQ Cookbook"), one
// per band, in series, followed by a global gain. Bands start as bypassed parametric bands at 1 kHz,
// 0 dB, one octave.
//
// Band shapes: `parametric` is a peaking filter of the band's bandwidth; `lowShelf`/`highShelf` are
// shelves of the cookbook's slope 1, the steepest without overshoot (the bandwidth is not used); the
// `resonant` shelves take their Q from the bandwidth; `lowPass`/`highPass` are Butterworth (Q 1/√2) and the `resonant`
// ones take Q from the bandwidth; `bandPass` (0 dB peak) and `bandStop` (notch) use the bandwidth. Gain is used by the
// peaking and shelving shapes only.
//
// Values are sanitised, not refused: frequency within 10 Hz … 0.49 × the sample rate, gain within
// -96 … +24 dB, bandwidth within 0.05 … 5 octaves, global gain within -96 … +24 dB; a non-finite value
// is taken as the parameter's default. Setters are safe while the unit renders; the coefficients are
// recomputed on the render thread at the start of the next block.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Audio/EffectUnit.h"

namespace Platform::Audio {

namespace Internal {
struct BiquadState;
}

/// The band shapes, numbered as equaliser filter types are numbered in effect settings.
enum class EqualizerFilterType : int {
    parametric = 0,
    lowPass = 1,
    highPass = 2,
    resonantLowPass = 3,
    resonantHighPass = 4,
    bandPass = 5,
    bandStop = 6,
    lowShelf = 7,
    highShelf = 8,
    resonantLowShelf = 9,
    resonantHighShelf = 10,
};

struct EqualizerBand {
    EqualizerFilterType filterType = EqualizerFilterType::parametric;
    float frequency = 1000.0f;  ///< Hz: centre, corner or shelf midpoint
    float gain = 0.0f;          ///< dB
    float bandwidth = 1.0f;     ///< octaves
    bool bypass = true;
};

class EqualizerUnit final : public EffectUnit {
public:
    static constexpr int maxBands = 16;

    /// `bandCount` is taken within 1 … maxBands.
    explicit EqualizerUnit(int bandCount = 3);
    ~EqualizerUnit() override;

    int bandCount() const { return bandCount_; }
    /// The stored (sanitised) settings of a band; `index` must be below bandCount().
    EqualizerBand band(int index) const;
    void setBand(int index, const EqualizerBand& band);
    void setFilterType(int index, EqualizerFilterType type);
    void setFrequency(int index, float hertz);
    void setGain(int index, float decibels);
    void setBandwidth(int index, float octaves);
    void setBandBypass(int index, bool bypass);

    void setGlobalGain(float decibels);
    float globalGain() const { return globalGain_.load(std::memory_order_relaxed); }

    /// The magnitude response in dB of the current settings at `hertz` (bypass of the unit ignored),
    /// for tests and displays; main thread.
    double responseDecibels(double hertz) const;

protected:
    void allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) override;
    void clearState() noexcept override;
    void process(AudioBlock& block) noexcept override;

private:
    struct AtomicBand {
        std::atomic<int> filterType{static_cast<int>(EqualizerFilterType::parametric)};
        std::atomic<float> frequency{1000.0f};
        std::atomic<float> gain{0.0f};
        std::atomic<float> bandwidth{1.0f};
        std::atomic<bool> bypass{true};
    };
    void changed() { version_.fetch_add(1, std::memory_order_release); }
    void updateCoefficients() noexcept;
    /// Runs the active bands over channels `channel` and `channel + 1`.
    void processChannelPair(std::size_t channel, AudioBlock& block, std::size_t frames) noexcept;

    const int bandCount_;
    std::array<AtomicBand, maxBands> bands_;
    std::atomic<float> globalGain_{0.0f};
    std::atomic<std::uint64_t> version_{1};

    // Render thread.
    std::uint64_t appliedVersion_ = 0;
    std::vector<Internal::BiquadState> filters_;  // band after band, one per channel each
    std::array<bool, maxBands> activeBands_{};
    float linearGlobalGain_ = 1.0f;
};

}  // namespace Platform::Audio
