/*
 * Creates compound clips held by shared pointers and lets their name and parent clip id be
 * replaced, signalling the property that changed.
 */
#include "TimelineKit/CompoundClipModel.h"

#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

std::shared_ptr<CompoundClipModel> CompoundClipModel::create(Uuid id, std::string name,
                                                             std::shared_ptr<TimelineModel> nestedTimeline) {
    // make_shared needs a public constructor, so the private token type marks it as meant for this
    // function.
    return std::make_shared<CompoundClipModel>(CreationToken{}, id, std::move(name), std::move(nestedTimeline));
}

CompoundClipModel::CompoundClipModel(CreationToken, Uuid id, std::string name,
                                     std::shared_ptr<TimelineModel> nestedTimeline)
    : id_(id), name_(std::move(name)), nestedTimeline_(std::move(nestedTimeline)) {}

void CompoundClipModel::setName(std::string value) {
    // The new value is in place before the signal goes out, so a listener that reads name() gets
    // it.
    if (storeReportingChange(name_, std::move(value))) changed_.emit(Property::name);
}

void CompoundClipModel::setParentClipID(std::optional<Uuid> value) {
    if (storeReportingChange(parentClipID_, value)) changed_.emit(Property::parentClipID);
}

}  // namespace TimelineKit
