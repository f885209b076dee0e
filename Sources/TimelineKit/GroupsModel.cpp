/*
 * Keeps nested groups in two mirrored maps: downLinks_ leads from a group to its members, upLink_
 * from a member to the group directly above. An id counts as a group when it has an entry in
 * downLinks_. group and ungroup update both maps before they emit, so listeners see them agree.
 */
#include "TimelineKit/GroupsModel.h"

#include <algorithm>

namespace TimelineKit {

Uuid GroupsModel::group(const IDSet& ids) {
    const Uuid newGroup = Uuid::random();
    downLinks_[newGroup] = ids;
    for (const Uuid& member : ids) {
        // A member has one parent at most, so it leaves its former group first. That group keeps
        // its entry even when this empties it.
        if (const auto up = upLink_.find(member); up != upLink_.end()) downLinks_[up->second].erase(member);
        upLink_[member] = newGroup;
    }
    changed_.emit(Property::downLinks);
    if (!ids.empty()) changed_.emit(Property::upLink);
    return newGroup;
}

void GroupsModel::ungroup(const Uuid& groupID) {
    const auto dissolved = downLinks_.find(groupID);
    if (dissolved == downLinks_.end()) return;
    // The members are moved out first because erasing the entry destroys its set.
    const IDSet members = std::move(dissolved->second);
    downLinks_.erase(dissolved);

    std::optional<Uuid> parentGroup;
    if (const auto up = upLink_.find(groupID); up != upLink_.end()) {
        parentGroup = up->second;
        upLink_.erase(up);
        downLinks_[*parentGroup].erase(groupID);
    }
    for (const Uuid& member : members) {
        // Members climb one level: if A holds B and B holds x, ungrouping B puts x directly into
        // A.
        if (parentGroup) {
            upLink_[member] = *parentGroup;
            downLinks_[*parentGroup].insert(member);
        } else {
            upLink_.erase(member);
        }
    }
    changed_.emit(Property::downLinks);
    if (parentGroup || !members.empty()) changed_.emit(Property::upLink);
}

Uuid GroupsModel::rootGroup(const Uuid& of) const {
    // An id that is in no group is its own root.
    Uuid root = of;
    for (auto up = upLink_.find(root); up != upLink_.end(); up = upLink_.find(root)) root = up->second;
    return root;
}

GroupsModel::IDSet GroupsModel::leaves(const Uuid& of) const {
    // Nesting can be thousands of levels deep, so walk with an explicit stack rather than recursion.
    IDSet result;
    std::vector<Uuid> pending{of};
    while (!pending.empty()) {
        const Uuid id = pending.back();
        pending.pop_back();
        const auto group = downLinks_.find(id);
        // An id without an entry is a leaf, so an ungrouped id yields itself, while an empty group
        // yields nothing.
        if (group == downLinks_.end()) {
            result.insert(id);
            continue;
        }
        pending.insert(pending.end(), group->second.begin(), group->second.end());
    }
    return result;
}

bool GroupsModel::isGrouped(const Uuid& id) const { return upLink_.contains(id); }

GroupsModel::IDSet GroupsModel::members(const Uuid& groupID) const {
    const auto group = downLinks_.find(groupID);
    return group == downLinks_.end() ? IDSet{} : group->second;
}

std::optional<Uuid> GroupsModel::parent(const Uuid& id) const {
    const auto up = upLink_.find(id);
    if (up == upLink_.end()) return std::nullopt;
    return up->second;
}

std::vector<Uuid> GroupsModel::groupIDs() const {
    std::vector<Uuid> ids;
    ids.reserve(downLinks_.size());
    for (const auto& [id, members] : downLinks_) ids.push_back(id);
    // Sorting keeps the result independent of the map's iteration order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace TimelineKit
