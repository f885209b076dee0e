// Frame cadence: constant videos keep their exact rate, variable ones get the common editing rate of their
// fastest steady run, from frame times as containers store them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "Platform/Media/FrameCadence.h"

namespace {

using namespace Platform::Media;

// Frame n's time in ticks.
using Times = std::function<std::int64_t(int n)>;

FrameTimestamps sampled(int frames, int tickDenominator, const Times& time, bool wholeStream = true) {
    FrameTimestamps sample{
        .ticks = {}, .tickNumerator = 1, .tickDenominator = tickDenominator, .wholeStream = wholeStream};
    for (int n = 0; n < frames; ++n) sample.ticks.push_back(time(n));
    return sample;
}

// A small, repeatable jitter of -1, 0 or +1.
int jitter(int n) { return (n * 7 + n / 3) % 3 - 1; }

// Times of a clock running at `perSecond` ticks a second for frames every `step` ticks, with frames left out:
// every `gap`-th frame is dropped.
Times dropping(std::int64_t step, int gap, std::int64_t wobble) {
    return [=](int n) {
        const int shot = n + n / (gap - 1);  // the n-th frame kept
        return shot * step + wobble * jitter(n);
    };
}

struct CadenceCase {
    const char* name;
    FrameTimestamps timestamps;
    std::vector<FrameRate> stated;
    FrameRate rate;
    bool variable;
};

void PrintTo(const CadenceCase& c, std::ostream* out) { *out << c.name; }

class Cadence : public testing::TestWithParam<CadenceCase> {};

TEST_P(Cadence, TellsVariableFromConstantAndGivesTheRate) {
    const CadenceCase& c = GetParam();
    const FrameCadence cadence = frameCadence(c.timestamps, c.stated);
    EXPECT_EQ(cadence.frameRate, c.rate) << cadence.frameRate.numerator << "/" << cadence.frameRate.denominator;
    EXPECT_EQ(cadence.isVariable, c.variable);
}

const CadenceCase cadenceCases[] = {
    {"Constant25", sampled(100, 12800, [](int n) { return n * 512; }), {{25, 1}, {25, 1}}, {25, 1}, false},
    {"Constant2997", sampled(90, 30000, [](int n) { return n * 1001; }), {{30000, 1001}}, {30000, 1001}, false},
    {"Constant12Point5", sampled(40, 1000, [](int n) { return n * 80; }), {{25, 2}, {25, 2}}, {25, 2}, false},
    // Matroska rounds to milliseconds (33, 33, 34…); the first frames alone are looked at.
    {"Constant2997InMilliseconds",
     sampled(
         64, 1000, [](int n) { return std::llround(n * 1001.0 / 30.0); }, false),
     {{30000, 1001}, {30000, 1001}},
     {30000, 1001},
     false},
    // A remux whose average came out odd: the base rate FFmpeg states is the one the frames allow.
    {"ConstantWithAnOddAverage",
     sampled(90, 16000, [](int n) { return 16 * std::llround(n * 1001.0 / 30.0); }),
     {{30000, 1001}, {360000, 12011}},
     {30000, 1001},
     false},
    {"ConstantStatingNothing", sampled(30, 15360, [](int n) { return n * 512; }), {}, {30, 1}, false},
    {"ThirtyThenFifteen",
     sampled(90, 15360, [](int n) { return n < 60 ? n * 512 : 60 * 512 + (n - 60) * 1024; }),
     {{30, 1}, {1800, 89}},
     {30, 1},
     true},
    // The fast part late in the file, after what the first timestamps showed FFmpeg.
    {"FifteenThenThirty",
     sampled(90, 15360, [](int n) { return n < 30 ? n * 1024 : 30 * 1024 + (n - 30) * 512; }),
     {{15, 1}, {1800, 89}},
     {30, 1},
     true},
    // A phone's 1/600 s clock, each frame a tick early or late, every 23rd frame left out (28.7 fps average).
    {"PhoneAt600", sampled(115, 600, dropping(20, 23, 1)), {{30, 1}, {115, 4}}, {30, 1}, true},
    // A 90 kHz sensor clock wobbling by 3 ms, every 10th frame left out.
    {"PhoneAt90kHz", sampled(120, 90000, dropping(3000, 10, 270)), {{30, 1}, {27, 1}}, {30, 1}, true},
    {"PhoneAt2997", sampled(120, 90000, dropping(3003, 7, 45)), {}, {30000, 1001}, true},
    // A screen recorder writes a frame only when the screen changes, on a 60 Hz clock.
    {"ScreenRecording", sampled(60, 60000, [](int n) { return 1000 * (n + 2 * (n / 4) + n / 9); }), {}, {60, 1}, true},
    // 40 fps at its fastest is no common rate: the next one up loses no frame.
    {"FastestRunBetweenRates", sampled(80, 1000, dropping(25, 5, 0)), {}, {48, 1}, true},
    // Matroska joined from parts: its first frames are steady at 30, but it states 20.2 for the whole.
    {"FirstFramesContradictTheStatedRate",
     sampled(
         60, 1000, [](int n) { return std::llround(n * 1000.0 / 30.0); }, false),
     {{1800, 89}, {1800, 89}},
     {30, 1},
     true},
    // MPEG-TS joined from parts: FFmpeg's base rate fits the first frames, its average does not.
    {"FirstFramesContradictTheAverage",
     sampled(
         60, 90000, [](int n) { return n * 3000; }, false),
     {{30, 1}, {15, 1}},
     {30, 1},
     true},
    {"TooFewFramesToTell", sampled(2, 1000, [](int n) { return n * 40; }), {{0, 1}, {24, 1}}, {24, 1}, false},
    // A damaged file's times so far apart that their distance does not fit: nothing to tell by.
    {"TimesTooFarApart",
     {.ticks = {std::numeric_limits<std::int64_t>::min() + 1, 0, 1, std::numeric_limits<std::int64_t>::max()},
      .tickDenominator = 1000,
      .wholeStream = true},
     {{25, 1}},
     {25, 1},
     false},
    {"DuplicateTimesCountOnce", sampled(50, 12800, [](int n) { return (n / 2) * 512; }), {{25, 1}}, {25, 1}, false},
};

INSTANTIATE_TEST_SUITE_P(Timestamps, Cadence, testing::ValuesIn(cadenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommonEditingRate, NearestWithinJitterElseTheNextAbove) {
    const struct {
        double framesPerSecond;
        FrameRate rate;
    } cases[] = {
        {29.87, {30000, 1001}},
        {29.99, {30, 1}},
        {30.4, {30, 1}},
        {23.9, {24000, 1001}},
        {24.02, {24, 1}},
        {25.0, {25, 1}},
        {20.0, {24000, 1001}},  // below every common rate: the lowest
        {12.5, {24000, 1001}},
        {40.0, {48, 1}},
        {55.0, {60000, 1001}},
        {119.0, {120, 1}},
        {200.0, {240, 1}},
        {300.2, {301, 1}},
        {0.0, {}},
        {-30.0, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
        {std::numeric_limits<double>::infinity(), {}},
        {1e12, {}},
    };
    for (const auto& c : cases) {
        const FrameRate rate = commonEditingRate(c.framesPerSecond);
        EXPECT_EQ(rate, c.rate) << c.framesPerSecond << " gave " << rate.numerator << "/" << rate.denominator;
    }
}

}  // namespace
