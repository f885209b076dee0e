// Ten seconds of loud noise through every unit at the most hostile settings a caller could pass: the
// output stays finite and bounded.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "DspTestSupport.h"
#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/ReverbUnit.h"

using namespace Platform::Audio;
using namespace DspTest;

namespace {

// The unit is made by a function instead of being stored in the table, so a case gets a fresh unit
// when the test reaches it and carries no state over from another case.
struct HostileCase {
    std::string name;
    std::function<std::unique_ptr<EffectUnit>()> make;
};

std::unique_ptr<EffectUnit> delayWith(double time, float feedback, float cutoff, float mix) {
    auto unit = std::make_unique<DelayUnit>();
    unit->setDelayTime(time);
    unit->setFeedback(feedback);
    unit->setLowPassCutoff(cutoff);
    unit->setWetDryMix(mix);
    return unit;
}

std::unique_ptr<EffectUnit> equalizerWith(EqualizerFilterType type, float hertz, float gain, float octaves) {
    auto unit = std::make_unique<EqualizerUnit>(3);
    // The three bands are identical, so their gains add up in dB: three peaks held to +24 dB each
    // can reach 72 dB before the global gain.
    for (int band = 0; band < 3; ++band) unit->setBand(band, {type, hertz, gain, octaves, false});
    unit->setGlobalGain(gain);
    return unit;
}

// The extreme values go through the units' own setters, so the table exercises their range
// handling as well as the rendering that follows.
const HostileCase cases[] = {
    {"delay, feedback 100 %", [] { return delayWith(0.3, 100.0f, 20000.0f, 100.0f); }},
    {"delay, feedback -100 %, shortest time", [] { return delayWith(0.0, -100.0f, 1e9f, 100.0f); }},
    {"delay, huge and negative values", [] { return delayWith(1e12, 1e9f, -5.0f, 1e9f); }},
    {"delay, not-a-number values", [] { return delayWith(NAN, NAN, NAN, NAN); }},
    {"equaliser, +1e9 dB peaks at 0 Hz",
     [] { return equalizerWith(EqualizerFilterType::parametric, 0.0f, 1e9f, 0.0f); }},
    {"equaliser, shelves at 1e12 Hz", [] { return equalizerWith(EqualizerFilterType::lowShelf, 1e12f, 1e9f, 1e9f); }},
    {"equaliser, resonant low pass, narrowest",
     [] { return equalizerWith(EqualizerFilterType::resonantLowPass, 30.0f, 24.0f, -1.0f); }},
    {"equaliser, infinite values",
     [] { return equalizerWith(EqualizerFilterType::resonantHighShelf, INFINITY, -INFINITY, INFINITY); }},
    {"compressor, +1e9 dB make-up, zero times",
     [] {
         auto unit = std::make_unique<DynamicsProcessorUnit>();
         // The fields are positional: the two zeros in fifth and sixth place are the attack and
         // release times, and the 1e9 after them is the make-up gain.
         unit->setSettings({-1e9f, 0.0f, 1e9f, 0.0f, 0.0f, 0.0f, 1e9f, 1e9f});
         return std::unique_ptr<EffectUnit>(std::move(unit));
     }},
    {"reverb, cathedral, mix 1e9",
     [] {
         auto unit = std::make_unique<ReverbUnit>();
         unit->loadFactoryPreset(ReverbPreset::cathedral);
         unit->setWetDryMix(1e9f);
         return std::unique_ptr<EffectUnit>(std::move(unit));
     }},
};

}  // namespace

TEST(DspStability, TenSecondsAtHostileSettingsStayFiniteAndBounded) {
    // Full-scale noise from a fixed seed, 480000 stereo frames, so a failing case fails the same
    // way on every run.
    const auto input = noise(1.0, static_cast<std::size_t>(sampleRate) * 10);
    for (const auto& c : cases) {
        auto unit = c.make();
        const auto output = processThrough(*unit, input);
        // This check is needed beside the peak: peak() passes over NaN, because std::max keeps its
        // first argument when the comparison is false.
        EXPECT_TRUE(allFinite(output)) << c.name;
        // Every gain stage is bounded (+24 dB per EQ band, +40 dB make-up, loop gain below 1).
        EXPECT_LT(peak(output), 1e6f) << c.name;
        // No slow runaway either: the tenth second is not much louder than the fifth.
        const auto second = [&](int index) {
            // Measures the left channel only, over one second: index 9 covers frames 432000 to
            // 479999.
            return rmsDecibels(output, 2, 0, static_cast<std::size_t>(sampleRate * index), sampleRate);
        };
        // The margin of 20 dB is a factor of ten in amplitude over five seconds. Silence passes
        // too, since rmsDecibels has a floor of -3000 dB.
        EXPECT_LT(second(9), second(4) + 20.0) << c.name << ": the output keeps growing";
    }
}

TEST(DspStability, ANonFiniteInputIsSilencedAndDoesNotStick) {
    std::vector<float> input = noise(0.5, 4096);
    // The indices count interleaved samples, so these are the left channel of frames 50 and 1000,
    // both inside the first block of 1024 frames.
    input[100] = NAN;
    input[2000] = INFINITY;
    const std::unique_ptr<EffectUnit> units[] = {
        delayWith(0.01, 50.0f, 15000.0f, 50.0f), equalizerWith(EqualizerFilterType::parametric, 1000.0f, 6.0f, 1.0f),
        std::make_unique<DynamicsProcessorUnit>(), std::make_unique<ReverbUnit>()};
    for (const auto& unit : units) {
        auto output = processThrough(*unit, input, stereo, 1024);
        EXPECT_TRUE(allFinite(output));
        // The blocks after the bad ones carry sound again.
        const auto clean = noise(0.5, 1024);
        // The same unit object renders again, after another prepare inside processThrough. A peak
        // above zero shows that it is not left silent.
        output = processThrough(*unit, clean, stereo, 1024);
        EXPECT_GT(peak(output), 0.0f);
    }
}
