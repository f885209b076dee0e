#pragma once
// Test-only deep capture of a TimelineModel, the oracle for undo and redo: everything a request
// operation can change, flattened to "path = value" lines so that two captures compare field by field
// and a mismatch names exactly what differs.
//
// Captured: the duration; video, audio and subtitle tracks in display order with every field (subtitle
// cues in stored order with their style); every clip by id with every field; markers in stored order;
// the compound table (each nested timeline captured in full) and the multicam table; the selection.
//
// The lines are written into one text, the tables in id order, so that a capture costs a few allocations
// and two captures compare as two strings (the oracle takes tens of thousands of them under the
// sanitizers); the lines are split into fields only to name a difference.

#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace TimelineKitTesting {

struct TimelineState {
    /// "path = value" lines; a string value is quoted, with its backslashes and line breaks escaped.
    std::string lines;

    /// The lines by path.
    std::map<std::string, std::string> fields() const;

    friend bool operator==(const TimelineState&, const TimelineState&) = default;
};

TimelineState captureState(const TimelineKit::TimelineModel& timeline);

/// One line per path that is missing, extra or different, "path: expected → actual".
std::vector<std::string> differences(const TimelineState& expected, const TimelineState& actual);

/// For EXPECT_TRUE: success when equal, otherwise a failure listing the differences.
::testing::AssertionResult sameState(const TimelineState& expected, const TimelineState& actual);

}  // namespace TimelineKitTesting
