/*
 * Follows boxed objects through successive frames, one at a time or many keyed by id. Both
 * trackers hand each frame to a FollowedObject, which turns a vision error into an empty result,
 * and compare the returned confidence with minimumConfidence_. A loss ends the tracking of that
 * object, which must then be started or added again from a new box.
 */
#include "AIFeatures/ObjectTracking.h"

#include "Platform/Vision/VisionError.h"

namespace AIFeatures {

using Platform::Vision::TrackingLevel;

FollowedObject::FollowedObject(bool accurate, NormalizedRect box)
    : tracker_(std::make_unique<Platform::Vision::ObjectTracker>(
          accurate ? TrackingLevel::accurate : TrackingLevel::fast, box)) {}

FollowedObject::~FollowedObject() = default;

std::optional<Platform::Vision::TrackedObject> FollowedObject::follow(const Platform::Vision::FrameView& frame) {
    try {
        // Only VisionError becomes an empty result; any other exception passes through to the
        // caller.
        return tracker_->track(frame);
    } catch (const Platform::Vision::VisionError&) {
        return std::nullopt;
    }
}

void ObjectTracker::startTracking(const NormalizedRect& boundingBox) {
    current_ = boundingBox;
    followed_ = std::make_unique<FollowedObject>(useAccurateTracking_, boundingBox);
}

std::optional<NormalizedRect> ObjectTracker::trackNextFrame(const Platform::Vision::FrameView& frame) {
    // followed_ is dereferenced on the strength of current_ alone, so the two must be set and
    // cleared together.
    if (!current_) return std::nullopt;
    const auto found = followed_->follow(frame);
    // Written as a negated >= so that a NaN confidence counts as lost; one equal to the minimum is
    // kept.
    if (!found || !(found->confidence >= minimumConfidence_)) {
        reset();
        return std::nullopt;
    }
    current_ = found->box;
    return current_;
}

void ObjectTracker::reset() {
    current_.reset();
    followed_.reset();
}

Platform::Core::Uuid MultiObjectTracker::addObject(const NormalizedRect& boundingBox) {
    const Platform::Core::Uuid id = Platform::Core::Uuid::random();
    objects_.emplace(id, std::make_unique<FollowedObject>(useAccurateTracking_, boundingBox));
    return id;
}

void MultiObjectTracker::removeObject(const Platform::Core::Uuid& id) { objects_.erase(id); }

std::map<Platform::Core::Uuid, NormalizedRect> MultiObjectTracker::trackNextFrame(
    const Platform::Vision::FrameView& frame) {
    std::map<Platform::Core::Uuid, NormalizedRect> boxes;
    if (objects_.empty()) return boxes;
    if (frame.isEmpty()) {
        objects_.clear();
        return boxes;
    }
    for (auto it = objects_.begin(); it != objects_.end();) {
        const auto found = it->second->follow(frame);
        if (found && found->confidence >= minimumConfidence_) {
            boxes.emplace(it->first, found->box);
            ++it;
        } else {
            // erase returns the following entry, so this branch must not advance the iterator
            // itself.
            it = objects_.erase(it);
        }
    }
    return boxes;
}

std::set<Platform::Core::Uuid> MultiObjectTracker::trackedObjectIDs() const {
    std::set<Platform::Core::Uuid> ids;
    for (const auto& entry : objects_) ids.insert(entry.first);
    return ids;
}

}  // namespace AIFeatures
