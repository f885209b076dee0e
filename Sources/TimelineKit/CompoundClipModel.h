#pragma once
// CompoundClipModel: a compound clip — a nested, complete timeline of its own that holds copies of the
// packed clips. The containing timeline keeps it in `compoundClips` under its id, which is also the
// `sourceAssetID` of the placeholder clip that stands for it (`parentClipID`). The nested timeline holds
// no reference back to the timeline that contains the compound.
//
// Observation: `name` and `parentClipID` announce when their value changes. Main executor only.

#include "TimelineKit/CommonTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace TimelineKit {

class TimelineModel;

class CompoundClipModel {
    struct CreationToken {};

public:
    enum class Property { name, parentClipID };

    /// A compound with no parent clip yet.
    static std::shared_ptr<CompoundClipModel> create(Uuid id, std::string name,
                                                     std::shared_ptr<TimelineModel> nestedTimeline);

    CompoundClipModel(CreationToken, Uuid id, std::string name, std::shared_ptr<TimelineModel> nestedTimeline);
    CompoundClipModel(const CompoundClipModel&) = delete;
    CompoundClipModel& operator=(const CompoundClipModel&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::shared_ptr<TimelineModel>& nestedTimeline() const { return nestedTimeline_; }
    const std::optional<Uuid>& parentClipID() const { return parentClipID_; }

    void setName(std::string value);
    void setParentClipID(std::optional<Uuid> value);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    const Uuid id_;
    std::string name_;
    const std::shared_ptr<TimelineModel> nestedTimeline_;
    std::optional<Uuid> parentClipID_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
