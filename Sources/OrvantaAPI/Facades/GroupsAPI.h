#pragma once
// GroupsAPI: clip groups, nested to any depth, as a pass-through to the timeline's GroupsModel. Members
// are clip ids or group ids and are not checked against the timeline; an unknown id answers as an
// ungrouped one. Nothing here is undoable or persisted. Main executor only.

#include "Platform/Core/Uuid.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class GroupsAPI {
public:
    using IDSet = TimelineKit::GroupsModel::IDSet;

    explicit GroupsAPI(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    GroupsAPI(const GroupsAPI&) = delete;
    GroupsAPI& operator=(const GroupsAPI&) = delete;

    /// A new group of exactly these ids (clips or groups); each leaves the group it was in before.
    Platform::Core::Uuid group(const IDSet& clipIDs) { return timeline_.groupsModel().group(clipIDs); }
    /// Dissolves the group; an id that is no group changes nothing.
    void ungroup(const Platform::Core::Uuid& groupID) { timeline_.groupsModel().ungroup(groupID); }
    /// The outermost group above the id, or the id itself.
    Platform::Core::Uuid rootGroup(const Platform::Core::Uuid& id) const {
        return timeline_.groupsModel().rootGroup(id);
    }
    /// The clip ids under a group at any depth; {id} for an id that is no group.
    IDSet leaves(const Platform::Core::Uuid& of) const { return timeline_.groupsModel().leaves(of); }
    bool isGrouped(const Platform::Core::Uuid& id) const { return timeline_.groupsModel().isGrouped(id); }

private:
    TimelineKit::TimelineModel& timeline_;
};

}  // namespace OrvantaAPI
