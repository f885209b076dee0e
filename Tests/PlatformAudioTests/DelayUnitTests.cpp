#include "Platform/Audio/DelayUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DspTestSupport.h"

using namespace Platform::Audio;
using namespace DspTest;

namespace {

std::vector<float> impulse(std::size_t frames, int channels = 2) {
    std::vector<float> signal(frames * static_cast<std::size_t>(channels), 0.0f);
    for (int c = 0; c < channels; ++c) signal[static_cast<std::size_t>(c)] = 1.0f;
    return signal;
}

// The sum of channel 0 over [first, first + count): the low-pass in the loop spreads an echo over a
// few samples but keeps its sum (unity gain at DC).
double area(std::span<const float> signal, std::size_t first, std::size_t count) {
    double sum = 0.0;
    for (std::size_t f = first; f < first + count; ++f) sum += signal[f * 2];
    return sum;
}

}  // namespace

TEST(DelayUnit, AnImpulseBecomesEchoesEveryDelayTimeEachFeedbackTimesThePrevious) {
    DelayUnit unit;
    unit.setDelayTime(0.3);
    unit.setFeedback(40.0f);
    unit.setWetDryMix(100.0f);
    const auto rendered = processThrough(unit, impulse(sampleRate * 2));
    const std::size_t period = sampleRate * 3 / 10;
    const std::size_t window = 400;  // the echo and its low-passed tail

    std::vector<double> echoes;
    for (std::size_t n = 1; n <= 6; ++n) {
        echoes.push_back(area(rendered, n * period, window));
        // Each echo starts exactly on its beat and is the loudest sample around it.
        EXPECT_GT(std::abs(rendered[n * period * 2]), std::abs(rendered[(n * period - 1) * 2]));
    }
    EXPECT_NEAR(echoes[0], 1.0, 1e-3);
    for (std::size_t n = 1; n < echoes.size(); ++n)
        EXPECT_NEAR(echoes[n] / echoes[n - 1], 0.4, 1e-3) << "echo " << n + 1;
    // Fully wet: nothing before the first echo or between echoes.
    EXPECT_LT(peak(std::span<const float>(rendered).subspan(0, period * 2)), 1e-6);
    EXPECT_LT(peak(std::span<const float>(rendered).subspan((period + window) * 2, (period - window) * 2)), 1e-6);
}

TEST(DelayUnit, WetDryMixBlendsTheDryInputWithTheEchoes) {
    DelayUnit unit;
    unit.setDelayTime(0.01);
    unit.setFeedback(0.0f);
    unit.setLowPassCutoff(20000.0f);
    unit.setWetDryMix(25.0f);
    const auto rendered = processThrough(unit, impulse(2000));
    EXPECT_FLOAT_EQ(rendered[0], 0.75f);
    EXPECT_NEAR(area(rendered, 480, 100), 0.25, 1e-4);
}

TEST(DelayUnit, ParametersAreSanitised) {
    DelayUnit unit;
    unit.setFeedback(100.0f);
    EXPECT_EQ(unit.feedback(), 99.0f);
    unit.setFeedback(-500.0f);
    EXPECT_EQ(unit.feedback(), -99.0f);
    unit.setDelayTime(-1.0);
    EXPECT_EQ(unit.delayTime(), 0.0);
    unit.setDelayTime(60.0);
    EXPECT_EQ(unit.delayTime(), DelayUnit::maxDelaySeconds);
    unit.setDelayTime(NAN);
    EXPECT_DOUBLE_EQ(unit.delayTime(), 0.3);
    unit.setWetDryMix(1e9f);
    EXPECT_EQ(unit.wetDryMix(), 100.0f);
    unit.setLowPassCutoff(INFINITY);
    EXPECT_EQ(unit.lowPassCutoff(), 15000.0f);
}
