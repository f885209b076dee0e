/*
 * Checks the parts of the edit suggestions that work on plain values, without opening media:
 * merging nearby suggestions, the reasons' stored names, the peak of 16-bit samples, and
 * highlights scored from cut times. The merge and highlight tests run tables of named cases
 * through one loop each, and the name is printed when a case fails. Expected scores are written as
 * the arithmetic that yields them where the result is not a round number.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cmath>

#include "AIFeatures/AudioPeaks.h"
#include "AIFeatures/AutoHighlightDetector.h"
#include "AIFeatures/SmartCutSuggester.h"

namespace {

using AIFeatures::EditSuggestion;
using Reason = AIFeatures::EditSuggestion::Reason;
using Platform::Core::MediaTime;

// At 600 units a second the tables' times fall on whole units (10.2 s is 6120), so merged times
// can be compared for equality.
EditSuggestion at(double seconds, Reason reason, float confidence) {
    return {MediaTime::fromSeconds(seconds, 600), reason, confidence};
}

TEST(SmartCutMerge, GroupsFromTheirFirstPoint) {
    struct Case {
        const char* name;
        double minimumInterval;
        std::vector<EditSuggestion> sorted;
        std::vector<std::pair<double, Reason>> expected;
        // Runs parallel to the expected list and is read with the same index, so both need the
        // same length.
        std::vector<float> confidences;
    };
    // Distance counts from the group's first point, not its latest: with an interval of 0.5, the
    // cut at 0.4 joins the one at 0.0, but 0.8 starts a new group although it is only 0.4 after
    // its neighbour. A distance of exactly 0.5 still joins.
    const Case cases[] = {
        {"cut and loud peak",
         0.5,
         {at(10.0, Reason::sceneCut, 0.9f), at(10.2, Reason::audioPeak, 0.9f)},
         {{10.0, Reason::combined}},
         {1.0f}},
        {"cut and quiet peak",
         0.5,
         {at(10.0, Reason::sceneCut, 0.9f), at(10.2, Reason::audioPeak, 0.5f)},
         {{10.0, Reason::combined}},
         {1.0f}},
        {"two peaks",
         0.5,
         {at(3.0, Reason::audioPeak, 0.4f), at(3.3, Reason::audioPeak, 0.7f)},
         {{3.0, Reason::audioPeak}},
         {0.7f}},
        {"measured from the first point",
         0.5,
         {at(0.0, Reason::sceneCut, 0.9f), at(0.4, Reason::sceneCut, 0.9f), at(0.8, Reason::sceneCut, 0.9f)},
         {{0.0, Reason::sceneCut}, {0.8, Reason::sceneCut}},
         {0.9f, 0.9f}},
        {"exactly the interval joins",
         0.5,
         {at(1.0, Reason::audioPeak, 0.3f), at(1.5, Reason::sceneCut, 0.9f)},
         {{1.0, Reason::combined}},
         {1.0f}},
        {"silence gap alone keeps its reason",
         0.5,
         {at(2.0, Reason::silenceGap, 0.2f)},
         {{2.0, Reason::silenceGap}},
         {0.2f}},
        {"scene cut with a silence gap",
         0.5,
         {at(2.0, Reason::silenceGap, 0.2f), at(2.1, Reason::sceneCut, 0.9f)},
         {{2.0, Reason::sceneCut}},
         {0.9f}},
        {"peak combined below the cap",
         0.5,
         {at(1.0, Reason::sceneCut, 0.5f), at(1.1, Reason::audioPeak, 0.6f)},
         {{1.0, Reason::combined}},
         {0.6f * 1.2f}},
        {"nothing", 0.5, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto merged =
            AIFeatures::SmartCutSuggester(c.minimumInterval, 0.5f, 0.5f).mergeNearbySuggestions(c.sorted);
        // Stops the test on a wrong count, since the loop below indexes the expected lists by the
        // merged result's size.
        ASSERT_EQ(merged.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].time, MediaTime::fromSeconds(c.expected[i].first, 600)) << c.name;
            EXPECT_EQ(merged[i].reason, c.expected[i].second) << c.name;
            EXPECT_FLOAT_EQ(merged[i].confidence, c.confidences[i]) << c.name;
        }
    }
}

TEST(EditSuggestionReason, RawValues) {
    for (const auto reason : {Reason::sceneCut, Reason::audioPeak, Reason::silenceGap, Reason::combined})
        EXPECT_EQ(AIFeatures::reasonFromRawValue(AIFeatures::rawValue(reason)), reason);
    // The round trip above would pass with any consistent spelling, so two names are pinned
    // literally. Lookup is case-sensitive, and an unknown name gives no reason.
    EXPECT_EQ(AIFeatures::reasonFromRawValue("silence_gap"), Reason::silenceGap);
    EXPECT_EQ(AIFeatures::rawValue(Reason::sceneCut), "scene_cut");
    EXPECT_FALSE(AIFeatures::reasonFromRawValue("Scene_Cut"));
    EXPECT_FALSE(AIFeatures::reasonFromRawValue(""));
}

TEST(AudioPeakAmplitude, FullScaleOnBothSides) {
    const std::vector<std::int16_t> negative = {0, -32768, 100}, positive = {32767, -5};
    // Samples are divided by 32767, so the most negative one comes out slightly above 1 and is not
    // clamped. Its magnitude, 32768, does not fit in 16 bits and has to be taken in a wider type.
    EXPECT_EQ(AIFeatures::peakAmplitude(negative), 32768.0f / 32767.0f);
    EXPECT_EQ(AIFeatures::peakAmplitude(positive), 1.0f);
    EXPECT_EQ(AIFeatures::peakAmplitude({}), 0.0f);
}

// A window's score is its cuts per second divided by 0.6, capped at 1, and windows scoring below
// the threshold are left out. Ten seconds in windows of 4 give 0–4, 4–8 and a shortened 8–10;
// three cuts in those last 2 seconds make 1.5 / 0.6 = 2.5, hence 1.0.
TEST(Highlights, WindowsScoresAndLabels) {
    struct Case {
        const char* name;
        double duration, window;
        float threshold;
        std::vector<double> cuts;
        std::vector<std::tuple<double, double, float, const char*>> expected;  // start, end, score, label
    };
    // Windows include their start but not their end, so a cut at 4.0 counts for 4–8 alone. The
    // last four cases expect an empty result even at threshold 0, where every window would
    // otherwise qualify; a window of 1e-300 would divide ten seconds into about 1e301 pieces.
    const Case cases[] = {
        {"three windows, dense last", 10, 4, 0.5f, {8.5, 9.0, 9.5}, {{8, 10, 1.0f, "High activity (3 cuts)"}}},
        {"one cut in five seconds", 5, 5, 0.3f, {2.0}, {{0, 5, 1.0f / 5.0f / 0.6f, "High activity (1 cuts)"}}},
        {"every window at threshold 0",
         10,
         4,
         0.0f,
         {4.0},
         {{0, 4, 0.0f, "High activity (0 cuts)"},
          {4, 8, 1.0f / 4.0f / 0.6f, "High activity (1 cuts)"},
          {8, 10, 0.0f, "High activity (0 cuts)"}}},
        {"a cut at a window's end belongs to the next",
         8,
         4,
         0.1f,
         {4.0},
         {{4, 8, 1.0f / 4.0f / 0.6f, "High activity (1 cuts)"}}},
        {"no duration", 0, 4, 0.0f, {}, {}},
        {"window not positive", 10, 0, 0.0f, {}, {}},
        {"window not finite", 10, INFINITY, 0.0f, {}, {}},
        {"too many windows", 10, 1e-300, 0.0f, {}, {}},
    };
    for (const auto& c : cases) {
        const auto highlights =
            AIFeatures::AutoHighlightDetector(c.window, c.threshold).highlightsFromCuts(c.duration, c.cuts);
        ASSERT_EQ(highlights.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < highlights.size(); ++i) {
            const auto& [start, end, score, label] = c.expected[i];
            EXPECT_EQ(highlights[i].timeRange.start, MediaTime::fromSeconds(start, 600)) << c.name;
            EXPECT_TRUE(Platform::Media::isSameInstant(highlights[i].timeRange.end(), MediaTime::fromSeconds(end, 600)))
                << c.name;
            EXPECT_FLOAT_EQ(highlights[i].score, score) << c.name;
            EXPECT_EQ(highlights[i].label, label) << c.name;
        }
    }
}

}  // namespace
