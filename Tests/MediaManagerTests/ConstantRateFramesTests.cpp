// Laying a variable-rate source's frames on a constant rate: each frame in the slot its time rounds to, held up to
// the next one's, the last to the end of the track, and never past it, whatever times a damaged file gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "MediaManager/ConstantRateFrames.h"

namespace {

using MediaManager::ConstantRateFrames;
using Platform::Core::MediaTime;

struct LayingCase {
    const char* name;
    std::vector<MediaTime> times;  // of the frames, in decoding order; frame k is told by its duration k + 1
    MediaTime end;
    std::vector<int> passed;  // the frames passed on, slot by slot
};

void PrintTo(const LayingCase& c, std::ostream* out) { *out << c.name; }

class Laying : public testing::TestWithParam<LayingCase> {};

TEST_P(Laying, PassesTheFrameShownAtEachSlot) {
    std::vector<int> passed;
    ConstantRateFrames frames({30, 1}, GetParam().end, [&passed](const Platform::Media::VideoFrame& frame) {
        passed.push_back(static_cast<int>(frame.duration.value) - 1);
    });
    for (std::size_t k = 0; k < GetParam().times.size(); ++k) {
        Platform::Media::VideoFrame frame;
        frame.time = GetParam().times[k];
        frame.duration = MediaTime(static_cast<std::int64_t>(k) + 1, 1'000'000);
        frames.add(frame);
    }
    frames.finish();
    EXPECT_EQ(passed, GetParam().passed);
}

const LayingCase layingCases[] = {
    {"EvenFramesOncePerSlot", {{0, 30}, {1, 30}, {2, 30}}, {3, 30}, {0, 1, 2}},
    {"SlowFramesHeld", {{0, 30}, {1, 30}, {3, 30}, {5, 30}}, {7, 30}, {0, 1, 1, 2, 2, 3, 3}},
    // A tick of a 1/600 s clock early or late, each frame keeps its own slot.
    {"WobbleRoundsToTheNearestSlot", {{0, 600}, {21, 600}, {39, 600}, {61, 600}}, {80, 600}, {0, 1, 2, 3}},
    {"TwoInOneSlotTheLaterWins", {{0, 30}, {1, 60}, {3, 90}, {2, 30}}, {3, 30}, {0, 2, 3}},
    {"AFrameWithoutATimeFollows", {{0, 30}, MediaTime::invalid(), {2, 30}}, {3, 30}, {0, 1, 2}},
    {"FirstFrameLateFillsFromZero", {{2, 30}, {3, 30}}, {4, 30}, {0, 0, 0, 1}},
    {"LastFrameAtLeastOnce", {{0, 30}, {1, 30}}, {1, 30}, {0, 1}},
    // A damaged file's wild time ends the slots at the end of the track instead of writing without end.
    {"WildTimeStopsAtTheEnd",
     {{0, 30}, {std::numeric_limits<std::int64_t>::max(), 1}, {1, 30}},
     {4, 30},
     {0, 0, 0, 0, 2}},
    {"TimeBeforeZero", {{-5, 30}, {1, 30}}, {2, 30}, {0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Frames, Laying, testing::ValuesIn(layingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
