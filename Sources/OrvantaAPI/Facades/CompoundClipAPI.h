#pragma once
// CompoundClipAPI and MulticamAPI: the facades for nested clips. Creating, flattening and switching are
// commands dispatched through the engine's dispatcher (their handlers make the timeline request, which
// records its own undo step); the queries read the timeline's compound and multicam tables directly.
// A dispatched operation returns the dispatcher's result (a refusal is a failure result). Queries run on the
// main executor; the dispatched operations may be awaited from any thread (the dispatcher hops).

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/MulticamClipModel.h"
#include "TimelineKit/TimelineModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace OrvantaAPI {

class CompoundClipAPI {
public:
    CompoundClipAPI(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline)
        : dispatcher_(dispatcher), timeline_(timeline) {}
    CompoundClipAPI(const CompoundClipAPI&) = delete;
    CompoundClipAPI& operator=(const CompoundClipAPI&) = delete;

    /// "timeline.createCompoundClip" with the clip ids.
    Platform::Core::Task<CommandBus::CommandResult> createCompoundClip(std::set<Platform::Core::Uuid> clipIDs);
    /// "timeline.flattenCompoundClip" with the id of a compound model (a key of `compoundClips`).
    Platform::Core::Task<CommandBus::CommandResult> flattenCompoundClip(Platform::Core::Uuid compoundClipID);

    bool isCompoundClip(const Platform::Core::Uuid& clipID) const { return timeline_.isCompoundClip(clipID); }
    std::shared_ptr<const TimelineKit::TimelineModel> nestedTimeline(const Platform::Core::Uuid& clipID) const {
        return timeline_.nestedTimeline(clipID);
    }
    const TimelineKit::TimelineModel::CompoundClips& compoundClips() const { return timeline_.compoundClips(); }

private:
    CommandBus::CommandDispatcher& dispatcher_;
    TimelineKit::TimelineModel& timeline_;
};

class MulticamAPI {
public:
    MulticamAPI(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline)
        : dispatcher_(dispatcher), timeline_(timeline) {}
    MulticamAPI(const MulticamAPI&) = delete;
    MulticamAPI& operator=(const MulticamAPI&) = delete;

    /// "timeline.createMulticamClip": the angles go as five parallel arrays, index i describing angle i.
    Platform::Core::Task<CommandBus::CommandResult> createMulticamClip(std::vector<TimelineKit::MulticamAngle> angles,
                                                                       Platform::Core::Uuid trackID,
                                                                       CoreMediaPlus::Rational at,
                                                                       CoreMediaPlus::Rational duration);
    /// "timeline.switchAngle"; without `at` the active angle changes, with it a switch is added at that time.
    Platform::Core::Task<CommandBus::CommandResult> switchAngle(
        Platform::Core::Uuid clipID, std::int64_t angleIndex, std::optional<CoreMediaPlus::Rational> at = std::nullopt);

    bool isMulticamClip(const Platform::Core::Uuid& clipID) const { return timeline_.isMulticamClip(clipID); }
    std::shared_ptr<TimelineKit::MulticamClipModel> multicamModel(const Platform::Core::Uuid& clipID) const {
        return timeline_.multicamModel(clipID);
    }
    const TimelineKit::TimelineModel::MulticamClips& multicamClips() const { return timeline_.multicamClips(); }

private:
    CommandBus::CommandDispatcher& dispatcher_;
    TimelineKit::TimelineModel& timeline_;
};

}  // namespace OrvantaAPI
