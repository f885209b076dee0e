/*
 * Reduces one audio block to a left and a right peak by scanning its first two channels for the
 * largest magnitude.
 */
#include "AudioEngine/TapPeaks.h"

#include <cmath>

namespace AudioEngine {

namespace {

float peakOf(std::span<const float> samples) noexcept {
    float peak = 0.0f;
    // fmax returns the other operand when one is NaN, so a NaN sample leaves the peak unchanged.
    for (const float sample : samples) peak = std::fmax(peak, std::fabs(sample));
    return peak;
}

}  // namespace

std::optional<TapPeaks> TapPeaks::measure(const Platform::Audio::AudioBlock& block) noexcept {
    if (block.channelCount() > 0 && block.channelPointers() == nullptr) return std::nullopt;
    if (block.channelCount() == 0 || block.frameCount() == 0) return TapPeaks{};
    const float left = peakOf(block.channel(0));
    const float right = block.channelCount() < 2 ? left : peakOf(block.channel(1));
    return TapPeaks{left, right};
}

}  // namespace AudioEngine
