#pragma once
// ObjectTracker: follows one object, given by its box in the first frame, from frame to frame.
//
// Boxes are normalised: 0 to 1 of the frame's width and height, origin at the lower left. The first `track`
// call starts on its frame with the initial box; each later call looks for the object in the next frame.
// A kernelised correlation filter over colour and grey features (OpenCV's KCF) follows the object; `fast`
// reports the filter's box as it is (the filter keeps the first box's size), `accurate` then moves the box to
// where the object's appearance matches best nearby, at sizes from 0.88 to 1.12 times the box's, and starts
// the filter afresh there when that differs from the filter's box by more than 4 % of its size — so the box
// follows changes of size and does not drift.
//
// The confidence is how much the picture at the box still looks like the object: the best normalised
// correlation (below 0 counted as 0) of the object's grey appearance with the picture around the box, scaled
// so that the object has the appearance's size (at most 48 pixels on its longer side), over every placement
// within a quarter of the box's size and over sizes from 0.88 to 1.12 times the box's (size estimates
// wander, and a finely textured object compared at the wrong size no longer looks like itself). The
// appearance starts as the first frame's box and takes in a tenth of each later match that scores above one
// half and also correlates above one half with the first appearance, so it adapts to gradual change but
// cannot drift onto the background once the object has gone. The first frame has confidence 1; an object
// without any texture has nothing to compare and keeps confidence 1 while the filter follows it.
//
// Boxes are clamped to the frame. The object counts as lost — `track` gives nothing — when the filter loses
// it or when less than half of its box remains inside the frame. Frames must not be empty and must all have
// the size of the first; the initial box must overlap the frame by at least 2 × 2 pixels. Anything else
// throws VisionError, as do failures inside OpenCV.
//
// One tracker follows one object through one sequence, on one thread at a time.

#include <memory>
#include <optional>

#include "Platform/Vision/VisionFrame.h"

namespace Platform::Vision {

struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

enum class TrackingLevel { accurate, fast };

struct TrackedObject {
    NormalizedRect box;
    float confidence = 0;
};

class ObjectTracker {
public:
    ObjectTracker(TrackingLevel level, NormalizedRect initialBox);
    ~ObjectTracker();
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    /// The object in `frame` (the next frame of the sequence), or nothing once it is lost.
    std::optional<TrackedObject> track(const FrameView& frame);

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace Platform::Vision
