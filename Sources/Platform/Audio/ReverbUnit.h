#pragma once
// ReverbUnit: a stereo algorithmic reverb (parallel damped comb filters into series all-pass filters
// per channel, with a pre-delay), with factory presets that set its room size, damping, pre-delay and
// stereo width, and a wet/dry mix in percent (0 = dry only, 100 = reverb only; sanitised to 0 … 100,
// non-finite = 0). A graph with more than two channels reverberates channels 0 and 1 and passes the
// others dry; a mono graph uses one tank.
//
// Loading a preset while rendering is safe: it changes feedback and damping, not buffer sizes.

#include <atomic>
#include <memory>

#include "Platform/Audio/EffectUnit.h"

namespace Platform::Audio {

namespace Internal {
class ReverbTank;
}

/// Factory presets, numbered as reverb presets are numbered in effect settings.
enum class ReverbPreset : int {
    smallRoom = 0,
    mediumRoom = 1,
    largeRoom = 2,
    mediumHall = 3,
    largeHall = 4,
    plate = 5,
    mediumChamber = 6,
    largeChamber = 7,
    cathedral = 8,
    largeRoom2 = 9,
    mediumHall2 = 10,
    mediumHall3 = 11,
    largeHall2 = 12,
};

class ReverbUnit final : public EffectUnit {
public:
    /// Starts on `mediumHall` with a wet/dry mix of 100 %.
    ReverbUnit();
    ~ReverbUnit() override;

    void loadFactoryPreset(ReverbPreset preset);
    ReverbPreset preset() const { return static_cast<ReverbPreset>(preset_.load(std::memory_order_relaxed)); }
    void setWetDryMix(float percent);
    float wetDryMix() const { return wetDryMix_.load(std::memory_order_relaxed); }

protected:
    void allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) override;
    void clearState() noexcept override;
    void process(AudioBlock& block) noexcept override;

private:
    std::atomic<int> preset_{static_cast<int>(ReverbPreset::mediumHall)};
    std::atomic<float> wetDryMix_{100.0f};
    std::unique_ptr<Internal::ReverbTank> tank_;
    int appliedPreset_ = -1;  // render thread
};

}  // namespace Platform::Audio
