#pragma once
// The fixture of the edit tests: a fresh timeline and a recorder of every event it sends from the start.

#include "EditRecording.h"

#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TimelineKitTesting {

struct RecordedTimeline : ::testing::Test {
    std::shared_ptr<TimelineKit::TimelineModel> timeline = TimelineKit::TimelineModel::create();
    EventRecorder recorder{*timeline};
};

/// The names of `tracks` (shared pointers to track models), in order.
template <class Tracks>
std::vector<std::string> namesOf(const Tracks& tracks) {
    std::vector<std::string> names;
    for (const auto& track : tracks) names.push_back(track->name());
    return names;
}

}  // namespace TimelineKitTesting
