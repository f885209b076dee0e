/*
 * Feeds an impulse, noise or a mono buffer through a ReverbUnit and judges the rendered samples by
 * level, width and exact equality. Presets are compared only with each other, so they can be
 * retuned as long as the decay order holds.
 */
#include "Platform/Audio/ReverbUnit.h"

#include <gtest/gtest.h>

#include <vector>

#include "DspTestSupport.h"

using namespace Platform::Audio;
using namespace DspTest;

namespace {

// Interleaved stereo: frames * 2 samples, of which indexes 0 and 1 are the left and right of frame
// 0. Anything heard later comes from the unit alone.
std::vector<float> impulseThenSilence(std::size_t frames) {
    std::vector<float> signal(frames * 2, 0.0f);
    signal[0] = signal[1] = 1.0f;
    return signal;
}

}  // namespace

TEST(ReverbUnit, MediumHallLeavesATailThatDecays) {
    ReverbUnit unit;
    unit.loadFactoryPreset(ReverbPreset::mediumHall);
    unit.setWetDryMix(100.0f);
    const auto rendered = processThrough(unit, impulseThenSilence(sampleRate * 3));
    const auto second = [&](double from) {
        // Measures a tenth of a second; the latest window, 2.5 to 2.6 s, still lies inside the 3 s
        // rendered.
        return rmsDecibels(rendered, 2, 0, static_cast<std::size_t>(from * sampleRate), sampleRate / 10);
    };
    // The tail is there after a tenth of a second, quieter after one second, near silence after 2.5.
    EXPECT_GT(second(0.1), -60.0);
    EXPECT_LT(second(1.0), second(0.1) - 10.0);
    EXPECT_LT(second(2.5), second(0.1) - 40.0);
    // Left and right differ: the image is wide.
    double difference = 0.0;
    for (std::size_t f = 0; f < sampleRate; ++f) difference += std::abs(rendered[f * 2] - rendered[f * 2 + 1]);
    EXPECT_GT(difference, 1e-3);
}

TEST(ReverbUnit, BiggerPresetsRingLonger) {
    const auto tailLevel = [](ReverbPreset preset) {
        ReverbUnit unit;
        unit.loadFactoryPreset(preset);
        const auto rendered = processThrough(unit, impulseThenSilence(sampleRate * 2));
        // The second half-second of the tail, 1.0 to 1.5 s, where the presets have had time to
        // part.
        return rmsDecibels(rendered, 2, 0, sampleRate, sampleRate / 2);
    };
    EXPECT_LT(tailLevel(ReverbPreset::smallRoom), tailLevel(ReverbPreset::mediumHall));
    EXPECT_LT(tailLevel(ReverbPreset::mediumHall), tailLevel(ReverbPreset::cathedral));
}

TEST(ReverbUnit, DryMixPassesTheInputAndTheMixIsSanitised) {
    const auto signal = noise(0.5, 4096);
    ReverbUnit unit;
    unit.setWetDryMix(-30.0f);
    EXPECT_EQ(unit.wetDryMix(), 0.0f);
    // At mix 0 the output must equal the input bit for bit, so the dry path may add neither gain
    // nor delay.
    EXPECT_EQ(processThrough(unit, signal), signal);
    unit.setWetDryMix(1e9f);
    EXPECT_EQ(unit.wetDryMix(), 100.0f);
    unit.loadFactoryPreset(static_cast<ReverbPreset>(99));
    EXPECT_EQ(unit.preset(), ReverbPreset::mediumHall);
}

TEST(ReverbUnit, MonoFormatUsesOneTank) {
    ReverbUnit unit;
    std::vector<float> monoImpulse(4800, 0.0f);
    monoImpulse[0] = 1.0f;
    const auto rendered = processThrough(unit, monoImpulse, {sampleRate, 1});
    EXPECT_TRUE(allFinite(rendered));
    EXPECT_GT(peak(rendered), 0.0f);
}
