#include "Platform/Audio/DynamicsProcessorUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "DspTestSupport.h"

using namespace Platform::Audio;
using namespace DspTest;

namespace {

// A 1 kHz sine stepped through RMS levels, one second per level.
struct LevelSteps {
    std::vector<double> levels;  // dB RMS
    std::size_t segmentFrames = sampleRate;
    std::vector<float> signal;

    LevelSteps() {
        for (double level = -40.0; level <= -1.0; level += 3.0) {
            levels.push_back(level);
            const auto part = sine(1000.0, std::sqrt(2.0) * std::pow(10.0, level / 20.0), segmentFrames);
            signal.insert(signal.end(), part.begin(), part.end());
        }
    }
    // Output RMS over the last 0.3 s of step i (whole cycles of 1 kHz), once the detector has settled.
    double level(std::span<const float> rendered, std::size_t i) const {
        return rmsDecibels(rendered, 2, 0, (i + 1) * segmentFrames - 14400, 14400);
    }
};

std::string acompressorFor(const DynamicsProcessorUnit& unit, double attackAndReleaseMs) {
    // Our threshold and head room give a ratio; ffmpeg takes threshold and makeup as linear gains, the
    // times in milliseconds. Knee 1 is ffmpeg's hard knee; RMS detection with the channels averaged is
    // ours for a signal that is the same on both channels.
    const auto s = unit.settings();
    std::ostringstream filter;
    filter << "acompressor=threshold=" << std::pow(10.0, s.threshold / 20.0) << ":ratio=" << unit.compressionRatio()
           << ":attack=" << attackAndReleaseMs << ":release=" << attackAndReleaseMs
           << ":makeup=" << std::pow(10.0, s.masterGain / 20.0) << ":knee=1:detection=rms:link=average";
    return filter.str();
}

}  // namespace

TEST(DynamicsProcessorUnit, RatioComesFromThresholdAndHeadRoom) {
    struct Case {
        float threshold, headRoom, ratio;
    };
    for (const auto& c : {Case{-20, 5, 4}, Case{-18, 6, 3}, Case{-12, 10, 1.2f}, Case{10, 5, 1}}) {
        DynamicsProcessorUnit unit;
        unit.setThreshold(c.threshold);
        unit.setHeadRoom(c.headRoom);
        EXPECT_FLOAT_EQ(unit.compressionRatio(), c.ratio) << c.threshold << " / " << c.headRoom;
    }
}

TEST(DynamicsProcessorUnit, StaticCurveMatchesFfmpegAcompressor) {
    struct Case {
        float threshold, headRoom, masterGain;
    };
    const LevelSteps steps;
    for (const auto& c : {Case{-20, 5, 0}, Case{-18, 6, 2}, Case{-12, 10, 0}, Case{-30, 2, 6}}) {
        DynamicsProcessorUnit unit;
        unit.setThreshold(c.threshold);
        unit.setHeadRoom(c.headRoom);
        unit.setMasterGain(c.masterGain);
        unit.setAttackTime(0.05f);
        unit.setReleaseTime(0.05f);
        const auto ours = processThrough(unit, steps.signal);
        const auto theirs = ffmpegFilter(acompressorFor(unit, 50.0), steps.signal);
        ASSERT_EQ(theirs.size(), ours.size());
        for (std::size_t i = 0; i < steps.levels.size(); ++i) {
            const double expected = unit.staticCurveDecibels(steps.levels[i]) + c.masterGain;
            EXPECT_NEAR(steps.level(ours, i), expected, 0.1)
                << "threshold " << c.threshold << " at " << steps.levels[i];
            EXPECT_NEAR(steps.level(ours, i), steps.level(theirs, i), 0.25)
                << "threshold " << c.threshold << " at " << steps.levels[i];
        }
    }
}

TEST(DynamicsProcessorUnit, ExpansionAndKneeShapeTheCurve) {
    DynamicsProcessorUnit unit;
    unit.setThreshold(-20.0f);
    unit.setHeadRoom(5.0f);
    unit.setExpansionThreshold(-60.0f);
    unit.setExpansionRatio(2.0f);
    EXPECT_DOUBLE_EQ(unit.staticCurveDecibels(-30.0), -30.0);  // between the thresholds: unchanged
    EXPECT_DOUBLE_EQ(unit.staticCurveDecibels(-70.0), -80.0);  // 10 dB below, expanded to 20
    EXPECT_DOUBLE_EQ(unit.staticCurveDecibels(0.0), -15.0);    // 4:1 above
    unit.setKneeWidth(10.0f);
    EXPECT_GT(unit.staticCurveDecibels(-20.0), -20.0 - 2.0);  // the knee rounds the corner
    EXPECT_LT(unit.staticCurveDecibels(-20.0), -20.0);
    EXPECT_DOUBLE_EQ(unit.staticCurveDecibels(-25.0), -25.0);  // the knee's start
}

TEST(DynamicsProcessorUnit, ReportsItsGainReduction) {
    DynamicsProcessorUnit unit;
    unit.setThreshold(-20.0f);
    unit.setHeadRoom(5.0f);
    // Equal times: the detector reads the RMS (a fast attack follows the peaks of the power instead).
    unit.setAttackTime(0.05f);
    unit.setReleaseTime(0.05f);
    processThrough(unit, sine(1000.0, std::sqrt(2.0) * 0.5, sampleRate / 2));  // −6 dB RMS
    EXPECT_NEAR(unit.compressionAmount(), -10.5, 0.2);
}

TEST(DynamicsProcessorUnit, ParametersAreSanitised) {
    DynamicsProcessorUnit unit;
    unit.setSettings({-1e9f, 0.0f, 1e9f, 1e9f, -1.0f, 1e9f, 1e9f, -3.0f});
    const auto s = unit.settings();
    EXPECT_EQ(s.threshold, -40.0f);
    EXPECT_EQ(s.headRoom, 0.1f);
    EXPECT_EQ(s.expansionRatio, 50.0f);
    EXPECT_EQ(s.expansionThreshold, 0.0f);
    EXPECT_EQ(s.attackTime, 0.0001f);
    EXPECT_EQ(s.releaseTime, 3.0f);
    EXPECT_EQ(s.masterGain, 40.0f);
    EXPECT_EQ(s.kneeWidth, 0.0f);
    unit.setThreshold(NAN);
    EXPECT_EQ(unit.settings().threshold, -20.0f);
}
