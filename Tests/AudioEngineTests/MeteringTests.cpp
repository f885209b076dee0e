/*
 * Tests two ways of measuring a block of planar audio: a stateless peak reading of the first two
 * channels, and a meter that keeps levels, a falling peak hold and a clipping flag between
 * updates. Test signals are built as rows of samples and passed on as blocks that point into those
 * rows. The meter reads its time from a variable in the fixture, so tests move the clock by hand
 * and the hold's fall can be worked out exactly.
 */
#include "AudioEngine/AudioMeter.h"
#include "AudioEngine/TapPeaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace AudioEngine;
using Platform::Audio::AudioBlock;
using Platform::Audio::AudioBuffer;
using MeterProperty = AudioMeter::Property;

// The level of a zero signal, as 20·log10(0) is minus infinity. Infinities of one sign compare
// equal, so exact comparison works.
constexpr float silence = -std::numeric_limits<float>::infinity();

/// Planar channels given as rows of samples.
struct Channels {
    Channels(std::initializer_list<std::vector<float>> rows) : Channels(std::vector<std::vector<float>>(rows)) {}
    explicit Channels(std::vector<std::vector<float>> rows) : samples(std::move(rows)) { point(); }
    // A default copy would take over pointers into the other object's rows. The table of cases
    // below copies its entries out of an initializer list, so the pointers must be rebuilt for the
    // copied samples.
    Channels(const Channels& other) : samples(other.samples) { point(); }
    // Appends without clearing, so it has to run exactly once per object, after the samples are in
    // place.
    void point() {
        for (auto& row : samples) pointers.push_back(row.data());
    }
    // The block only refers to this object's storage, so it must not outlive it. The frame count
    // comes from the first row, which means all rows must be of equal length. With no rows it is
    // 0.
    AudioBlock block() const {
        return AudioBlock(pointers.data(), static_cast<int>(pointers.size()), samples.empty() ? 0 : samples[0].size());
    }
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};

Channels constant(int channels, std::size_t frames, float value) {
    return Channels(
        std::vector<std::vector<float>>(static_cast<std::size_t>(channels), std::vector<float>(frames, value)));
}

float decibels(float linear) { return 20.0f * std::log10(linear); }

TEST(TapPeaksTests, ReadsChannelsZeroAndOne) {
    struct Row {
        const char* description;
        Channels channels;
        std::optional<TapPeaks> expected;
    };
    const std::vector<Row> rows{
        {"mono reports its channel on both sides", Channels{{0.1f, -0.6f, 0.2f}}, TapPeaks{0.6f, 0.6f}},
        {"stereo", Channels{{0.1f, -0.25f}, {0.5f, -0.75f}}, TapPeaks{0.25f, 0.75f}},
        {"a third channel is ignored", Channels{{0.1f}, {0.2f}, {0.9f}}, TapPeaks{0.1f, 0.2f}},
        {"no frames", Channels{{}, {}}, TapPeaks{0.0f, 0.0f}},
        {"no channels", Channels{}, TapPeaks{0.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(TapPeaks::measure(row.channels.block()), row.expected);
    }
    // Differs from the empty cases above: two channels of 16 frames are claimed but there is
    // nothing to read, so the result is absent instead of zero.
    EXPECT_EQ(TapPeaks::measure(AudioBlock(nullptr, 2, 16)), std::nullopt);  // no sample data at all
}

class AudioMeterTests : public ::testing::Test {
protected:
    double now = 100.0;
    // The clock captures the fixture and reads its time at each call, so changing that variable
    // moves the meter's time.
    AudioMeter meter{[this] { return now; }};
};

TEST_F(AudioMeterTests, StartsSilentAndMeasuresLevels) {
    for (const float level : {meter.peakLevel(), meter.rmsLevel(), meter.peakHold(), meter.leftPeak(),
                              meter.rightPeak(), meter.leftRMS(), meter.rightRMS()})
        EXPECT_EQ(level, silence);
    EXPECT_FALSE(meter.clipping());

    meter.update(constant(2, 64, 0.0f).block());
    for (const float level : {meter.peakLevel(), meter.rmsLevel(), meter.peakHold(), meter.leftPeak(),
                              meter.rightPeak(), meter.leftRMS(), meter.rightRMS()})
        EXPECT_EQ(level, silence);

    // Channel 0 constant 0.5, channel 1 a square wave of ±0.25, channel 2 ignored.
    std::vector<float> square(64);
    // Every sample has magnitude 0.25, so the RMS equals the peak and both channels can be checked
    // against simple numbers.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 0.25f : -0.25f;
    meter.update(Channels{std::vector<float>(64, 0.5f), square, std::vector<float>(64, 1.0f)}.block());
    // 20·log10(0.5) is -6.0206 and 20·log10(0.25) is -12.0412. The third channel at full scale
    // would give 0 dB and set clipping if it were counted.
    EXPECT_NEAR(meter.leftPeak(), -6.0206f, 1e-4);
    EXPECT_NEAR(meter.leftRMS(), -6.0206f, 1e-4);
    EXPECT_NEAR(meter.rightPeak(), -12.0412f, 1e-4);
    EXPECT_NEAR(meter.rightRMS(), -12.0412f, 1e-4);
    // The overall levels are those of the louder side, here the left.
    EXPECT_EQ(meter.peakLevel(), meter.leftPeak());
    EXPECT_EQ(meter.rmsLevel(), meter.leftRMS());
    EXPECT_FALSE(meter.clipping());

    // A mono block must overwrite the right side as well, or the -12 dB from the stereo block
    // would remain.
    meter.update(constant(1, 16, 0.1f).block());
    EXPECT_EQ(meter.rightPeak(), meter.leftPeak());
    EXPECT_EQ(meter.rightRMS(), meter.leftRMS());
}

TEST_F(AudioMeterTests, ClippingFollowsEachBlock) {
    // Clipping goes by magnitude and includes exactly 1.0, so -1.0 on the right channel alone is
    // enough. The flag does not latch: the next quieter block clears it.
    meter.update(Channels{{0.2f}, {-1.0f}}.block());
    EXPECT_TRUE(meter.clipping());
    meter.update(Channels{{0.99f}, {-0.5f}}.block());
    EXPECT_FALSE(meter.clipping());
    meter.update(Channels{{1.0f}}.block());
    EXPECT_TRUE(meter.clipping());
    meter.update(Channels{{0.5f}, {0.5f}, {1.5f}}.block());  // a third channel does not count
    EXPECT_FALSE(meter.clipping());
}

TEST_F(AudioMeterTests, HoldFallsThreeDecibelsPerSecondButNeverBelowThePeak) {
    // The inverse of the decibel formula: -6 dB is about 0.501 linear and -30 dB about 0.032.
    const float minus6 = std::pow(10.0f, -6.0f / 20.0f), minus30 = std::pow(10.0f, -30.0f / 20.0f);
    meter.update(constant(2, 32, minus6).block());
    EXPECT_NEAR(meter.peakHold(), -6.0f, 1e-4);

    now += 5.0;
    meter.update(constant(2, 0, 0.5f).block());  // no frames: nothing changes, not even the time of the last update
    // The clock goes from 105 back to 102. Had the empty block recorded its time, the next update
    // would see a negative interval instead of two seconds.
    now -= 3.0;
    meter.update(constant(2, 32, minus30).block());  // two seconds after the first
    // Two seconds at 3 dB each take the hold from -6 to -12, still above the new peak of -30.
    EXPECT_NEAR(meter.peakHold(), -12.0f, 1e-4);
    // Four separate updates a second apart must add up to the same 12 dB as one long step, from
    // -12 to -24.
    for (int second = 0; second < 4; ++second) {
        now += 1.0;
        meter.update(constant(2, 32, minus30).block());
    }
    EXPECT_NEAR(meter.peakHold(), -24.0f, 1e-4);
    now += 3.0;
    meter.update(constant(2, 32, minus30).block());
    // Three more seconds would lead to -33, which is below the current peak, so the hold stops at
    // -30.
    EXPECT_NEAR(meter.peakHold(), decibels(minus30), 1e-6);
    EXPECT_EQ(meter.peakHold(), meter.peakLevel());

    // Set before the reset to show that a reset clears the levels but keeps the configured rate.
    meter.setDecayRate(10.0f);
    meter.reset();
    EXPECT_EQ(meter.decayRate(), 10.0f);
    EXPECT_EQ(meter.peakHold(), silence);
    now += 100.0;
    meter.update(constant(2, 32, minus6).block());  // the first update after a reset measures no time
    EXPECT_NEAR(meter.peakHold(), -6.0f, 1e-4);
}

TEST_F(AudioMeterTests, AnnouncesOnlyChangedProperties) {
    std::vector<MeterProperty> announced;
    auto connection = meter.changed().connect([&](MeterProperty p) { announced.push_back(p); });
    meter.update(constant(2, 8, 0.0f).block());  // every level stays −∞
    EXPECT_TRUE(announced.empty());
    meter.update(Channels{{0.5f}, {0.0f}}.block());
    // The right side stays at minus infinity and clipping stays false, so neither is announced.
    // The comparison also fixes the order of the announcements.
    EXPECT_EQ(announced,
              (std::vector<MeterProperty>{MeterProperty::leftPeak, MeterProperty::leftRMS, MeterProperty::peakLevel,
                                          MeterProperty::rmsLevel, MeterProperty::peakHold}));
}

}  // namespace
