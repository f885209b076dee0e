#pragma once
// GroupsModel: clip groups as a tree of ids beside the timeline. A group's members are clip ids or the
// ids of nested groups; each id belongs directly to at most one group. Only membership is kept: member
// ids are not checked against the clip store, no clip edit consults or updates the groups, and they are
// neither persisted, undone nor published as events.
//
// Invariants after every operation: each up-link names a group whose member set holds the id, each
// member names that group as its up-link, following up-links ends (a group only ever gets a parent made
// after it), and no member set names a dissolved group.
//
// Observation: `changed` announces each of the two link tables an operation writes. Main executor only.

#include "TimelineKit/CommonTypes.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace TimelineKit {

class GroupsModel {
public:
    enum class Property { downLinks, upLink };
    using IDSet = std::unordered_set<Uuid>;

    GroupsModel() = default;
    GroupsModel(const GroupsModel&) = delete;
    GroupsModel& operator=(const GroupsModel&) = delete;

    /// Makes a new group of exactly these ids and returns its new random id. Ids that were direct
    /// members of another group move to the new one (that group stays, possibly empty); groups among
    /// them become nested groups.
    Uuid group(const IDSet& ids);
    /// Dissolves the group: its members go to its parent group (or become ungrouped at the top level)
    /// and the group leaves its parent. An id that is no group changes nothing.
    void ungroup(const Uuid& groupID);
    /// The outermost group above the id, or the id itself when it is in no group.
    Uuid rootGroup(const Uuid& of) const;
    /// Every non-group id below the group at any depth (never a group id); {id} for an id that is no group.
    IDSet leaves(const Uuid& of) const;
    /// True when the id belongs directly to a group.
    bool isGrouped(const Uuid& id) const;

    bool isGroup(const Uuid& id) const { return downLinks_.contains(id); }
    /// The direct members of a group; empty for an id that is no group.
    IDSet members(const Uuid& groupID) const;
    /// The group that holds the id directly.
    std::optional<Uuid> parent(const Uuid& id) const;
    /// Every group id, in id order.
    std::vector<Uuid> groupIDs() const;

    Platform::Core::Signal<Property>& changed() const { return changed_; }

private:
    std::unordered_map<Uuid, IDSet> downLinks_;
    std::unordered_map<Uuid, Uuid> upLink_;
    mutable Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
