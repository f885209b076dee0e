#pragma once
// Test-only deep capture of a TimelineModel, the oracle for undo and redo: everything a request
// operation can change, flattened to "path = value" lines so that two captures compare field by field
// and a mismatch names exactly what differs.
//
// Captured: the duration; video, audio and subtitle tracks in display order with every field (subtitle
// cues in stored order with their style); every clip by id with every field; markers in stored order;
// the compound table (each nested timeline captured in full) and the multicam table; the selection.

#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace TimelineKitTesting {

struct TimelineState {
    std::map<std::string, std::string> fields;

    friend bool operator==(const TimelineState&, const TimelineState&) = default;
};

TimelineState captureState(const TimelineKit::TimelineModel& timeline);

/// One line per path that is missing, extra or different, "path: expected → actual".
std::vector<std::string> differences(const TimelineState& expected, const TimelineState& actual);

/// For EXPECT_TRUE: success when equal, otherwise a failure listing the differences.
::testing::AssertionResult sameState(const TimelineState& expected, const TimelineState& actual);

}  // namespace TimelineKitTesting
