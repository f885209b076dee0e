#pragma once
// Following objects from frame to frame, from boxes the caller gives (normalised, origin at the lower left).
//
// Each object is followed by a Platform::Vision::ObjectTracker at the accurate or the fast level: the first
// frame after a box is given starts it there, every later frame looks for the object again. The tracking
// confidence is the vision layer's likeness of the picture at the box to the object (ObjectTracker.h). An object
// whose confidence falls below `minimumConfidence`, that the tracker loses, or whose frame the tracker refuses
// (an empty frame, a frame of another size) is dropped at once; errors are never thrown.
//
// A tracker has no lock: one caller at a time, with the frames in their order of time.

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "Platform/Core/Uuid.h"
#include "Platform/Vision/ObjectTracker.h"
#include "Platform/Vision/VisionFrame.h"

namespace AIFeatures {

using Platform::Vision::NormalizedRect;

/// One object followed by the vision layer, started on its first frame.
class FollowedObject {
public:
    FollowedObject(bool accurate, NormalizedRect box);
    ~FollowedObject();
    /// The object in the next frame with the tracker's confidence; nothing when lost or refused.
    std::optional<Platform::Vision::TrackedObject> follow(const Platform::Vision::FrameView& frame);

private:
    std::unique_ptr<Platform::Vision::ObjectTracker> tracker_;
};

class ObjectTracker {
public:
    ObjectTracker(bool useAccurateTracking, float minimumConfidence)
        : useAccurateTracking_(useAccurateTracking), minimumConfidence_(minimumConfidence) {}

    /// Starts (or restarts) tracking from `boundingBox`.
    void startTracking(const NormalizedRect& boundingBox);
    /// The object's box in the next frame; nothing when lost or never started (tracking then stops).
    std::optional<NormalizedRect> trackNextFrame(const Platform::Vision::FrameView& frame);
    bool isTracking() const { return current_.has_value(); }
    void reset();

private:
    bool useAccurateTracking_;
    float minimumConfidence_;
    std::optional<NormalizedRect> current_;
    std::unique_ptr<FollowedObject> followed_;
};

class MultiObjectTracker {
public:
    MultiObjectTracker(bool useAccurateTracking, float minimumConfidence)
        : useAccurateTracking_(useAccurateTracking), minimumConfidence_(minimumConfidence) {}

    Platform::Core::Uuid addObject(const NormalizedRect& boundingBox);
    /// Forgets the object; an id not tracked changes nothing.
    void removeObject(const Platform::Core::Uuid& id);
    /// The new box of every object still tracked, by id. A frame the tracker refuses drops every object.
    std::map<Platform::Core::Uuid, NormalizedRect> trackNextFrame(const Platform::Vision::FrameView& frame);
    std::set<Platform::Core::Uuid> trackedObjectIDs() const;

private:
    bool useAccurateTracking_;
    float minimumConfidence_;
    std::map<Platform::Core::Uuid, std::unique_ptr<FollowedObject>> objects_;
};

}  // namespace AIFeatures
