/*
 * Checks the equaliser in two ways: through the response it computes from its band settings, and
 * through the levels measured after rendering real tones. For the rendered checks, a sweep joins
 * steady sines into one signal, processThrough runs it through the unit, and the sweep then
 * measures each tone in its own segment. The measured levels are compared with the known input
 * level, with the computed response or with ffmpeg's filter. Bypass and out-of-range settings are
 * checked apart, by exact comparison.
 */
#include "Platform/Audio/EqualizerUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DspTestSupport.h"

using namespace Platform::Audio;
using namespace DspTest;

namespace {

// The last field of a band is its bypass flag, so false leaves the shelf active.
std::unique_ptr<EqualizerUnit> lowShelf(float hertz, float gain) {
    auto unit = std::make_unique<EqualizerUnit>(1);
    unit->setBand(0, {EqualizerFilterType::lowShelf, hertz, gain, 1.0f, false});
    return unit;
}

// Steady sines at log-spaced frequencies one after another; each lasts `segmentFrames`.
struct SteppedSweep {
    std::vector<double> frequencies;
    std::size_t segmentFrames = sampleRate / 2;
    std::vector<float> signal;

    explicit SteppedSweep(std::vector<double> hertz) : frequencies(std::move(hertz)) {
        // Loops over the member, because the parameter has already been moved from.
        for (const double f : frequencies) {
            // An amplitude of 0.25 is about -12 dB, so a 6 dB boost only brings the tone to about
            // 0.5.
            const auto part = sine(f, 0.25, segmentFrames);
            signal.insert(signal.end(), part.begin(), part.end());
        }
    }
    // The level of segment i's tone over its second half (whole cycles), once the filter has settled.
    double level(std::span<const float> rendered, std::size_t i) const {
        const double f = frequencies[i];
        // Counting whole cycles keeps a partial one from skewing the single DFT bin. At 25 Hz the
        // half segment of 12000 frames holds 6.25 cycles, so 6 are used, which is 11520 frames.
        // Below 4 Hz no whole cycle fits and the count would be zero.
        const auto cycles = std::floor(f * (segmentFrames / 2) / sampleRate);
        const auto count = static_cast<std::size_t>(std::round(cycles * sampleRate / f));
        return toneLevelDecibels(rendered, 2, 0, f, i * segmentFrames + segmentFrames / 2, count);
    }
};

// Both ends are included, and count must be at least 2 because the exponent divides by count - 1.
// From 20 to 20000 in 31 points, each step multiplies by about 1.26, so index 10 lands on 200 Hz.
std::vector<double> logSpaced(double from, double to, int count) {
    std::vector<double> result;
    for (int i = 0; i < count; ++i) result.push_back(from * std::pow(to / from, static_cast<double>(i) / (count - 1)));
    return result;
}

}  // namespace

TEST(EqualizerUnit, LowShelfOfSixDecibelsAt200HzLiftsTheBassAndLeavesTheMiddle) {
    auto unit = lowShelf(200.0f, 6.0f);
    const SteppedSweep sweep({25.0, 5000.0});
    const auto rendered = processThrough(*unit, sweep.signal);
    // toneLevelDecibels reports peak amplitude, not RMS, so the reference is the sine's amplitude
    // in dB.
    const double reference = 20.0 * std::log10(0.25);
    EXPECT_NEAR(sweep.level(rendered, 0) - reference, 6.0, 0.3);
    EXPECT_NEAR(sweep.level(rendered, 1) - reference, 0.0, 0.3);
    EXPECT_NEAR(unit->responseDecibels(25.0), 6.0, 0.3);
    EXPECT_NEAR(unit->responseDecibels(5000.0), 0.0, 0.3);
}

TEST(EqualizerUnit, LowShelfAgreesWithFfmpegBassOverALogSweep) {
    auto unit = lowShelf(200.0f, 6.0f);
    const SteppedSweep sweep(logSpaced(20.0, 20000.0, 31));
    const auto ours = processThrough(*unit, sweep.signal);
    const auto theirs = ffmpegFilter("bass=g=6:f=200", sweep.signal);
    // Stops here on a length mismatch, since the loop reads both signals at the same frame
    // positions.
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < sweep.frequencies.size(); ++i)
        EXPECT_NEAR(sweep.level(ours, i), sweep.level(theirs, i), 0.5) << sweep.frequencies[i] << " Hz";
}

TEST(EqualizerUnit, EachBandShapeHasItsCharacteristicResponse) {
    struct Case {
        EqualizerFilterType type;
        float gain;
        double probe;     // Hz
        double expected;  // dB at the probe
        double tolerance;
    };
    // Every band is set at 1000 Hz, so a probe there reads the centre or corner. The high pass at
    // 100 Hz is a decade below it, where a 12 dB per octave slope has lost about 40 dB.
    const Case cases[] = {
        {EqualizerFilterType::parametric, 6.0f, 1000.0, 6.0, 0.01},
        {EqualizerFilterType::parametric, -12.0f, 1000.0, -12.0, 0.01},
        {EqualizerFilterType::highShelf, 6.0f, 16000.0, 6.0, 0.3},
        {EqualizerFilterType::highShelf, 6.0f, 100.0, 0.0, 0.1},
        {EqualizerFilterType::lowPass, 0.0f, 1000.0, -3.01, 0.05},    // Butterworth corner
        {EqualizerFilterType::lowPass, 0.0f, 10000.0, -42.74, 0.05},  // 12 dB per octave, and the warp near Nyquist
        {EqualizerFilterType::highPass, 0.0f, 1000.0, -3.01, 0.05},
        {EqualizerFilterType::highPass, 0.0f, 100.0, -40.0, 1.0},
        {EqualizerFilterType::bandPass, 0.0f, 1000.0, 0.0, 0.01},
        {EqualizerFilterType::bandStop, 0.0f, 10000.0, 0.0, 0.3},
    };
    for (const auto& c : cases) {
        EqualizerUnit unit(1);
        unit.setBand(0, {c.type, 1000.0f, c.gain, 1.0f, false});
        EXPECT_NEAR(unit.responseDecibels(c.probe), c.expected, c.tolerance)
            << "type " << static_cast<int>(c.type) << " at " << c.probe << " Hz";
    }
    // The notch's centre has no finite level to compare with a tolerance, as an ideal zero is
    // minus infinity in dB, so only an upper limit is checked.
    EqualizerUnit notch(1);
    notch.setBand(0, {EqualizerFilterType::bandStop, 1000.0f, 0.0f, 1.0f, false});
    EXPECT_LT(notch.responseDecibels(1000.0), -100.0);
}

TEST(EqualizerUnit, RenderedPeakMatchesTheComputedResponse) {
    EqualizerUnit unit(3);
    unit.setBand(0, {EqualizerFilterType::lowShelf, 200.0f, -4.0f, 1.0f, false});
    unit.setBand(1, {EqualizerFilterType::parametric, 1000.0f, 5.0f, 1.0f, false});
    unit.setBand(2, {EqualizerFilterType::highShelf, 6000.0f, 3.0f, 1.0f, false});
    unit.setGlobalGain(-2.0f);
    // One tone falls in the region each band mainly shapes, but the expected level is the whole
    // response, including the other bands and the global gain.
    const SteppedSweep sweep({60.0, 1000.0, 12000.0});
    const auto rendered = processThrough(unit, sweep.signal);
    for (std::size_t i = 0; i < sweep.frequencies.size(); ++i)
        EXPECT_NEAR(sweep.level(rendered, i) - 20.0 * std::log10(0.25), unit.responseDecibels(sweep.frequencies[i]),
                    0.05);
}

TEST(EqualizerUnit, BypassedBandsAndABypassedUnitPassTheSignalUnchanged) {
    const auto signal = noise(0.5, 4096);
    EqualizerUnit bypassedBand(1);
    bypassedBand.setBand(0, {EqualizerFilterType::lowPass, 100.0f, 0.0f, 1.0f, true});
    // The vectors must be equal sample for sample. A 100 Hz low pass would change white noise
    // plainly, so a band that still ran would show.
    EXPECT_EQ(processThrough(bypassedBand, signal), signal);

    EqualizerUnit bypassedUnit(1);
    bypassedUnit.setBand(0, {EqualizerFilterType::lowPass, 100.0f, 0.0f, 1.0f, false});
    bypassedUnit.setBypass(true);
    EXPECT_EQ(processThrough(bypassedUnit, signal), signal);
}

TEST(EqualizerUnit, ValuesOutsideTheRangeAreTakenWithinIt) {
    EqualizerUnit unit(1);
    unit.setBand(0, {EqualizerFilterType::parametric, 1e9f, 500.0f, 1e6f, false});
    EXPECT_EQ(unit.band(0).gain, 24.0f);
    EXPECT_EQ(unit.band(0).bandwidth, 5.0f);
    unit.setFrequency(0, -20.0f);
    EXPECT_EQ(unit.band(0).frequency, 10.0f);
    // NaN has no nearest limit to be moved to, so the gain becomes 0 dB, which is neutral.
    unit.setGain(0, NAN);
    EXPECT_EQ(unit.band(0).gain, 0.0f);
    unit.setGlobalGain(-1e9f);
    EXPECT_EQ(unit.globalGain(), -96.0f);
    // A number that names no filter type leaves the band parametric.
    unit.setFilterType(0, static_cast<EqualizerFilterType>(42));
    EXPECT_EQ(unit.band(0).filterType, EqualizerFilterType::parametric);
}
