#pragma once
// FaceDetector: finds the frontal faces of one picture with OpenCV's Haar cascades (from opencv-data).
//
// Boxes are normalised like ObjectTracker's: 0 to 1 of the frame, origin at the lower left. What the cascades do
// not give directly is estimated:
// - `confidence`: how firmly the face cascade accepted the box — its final stage's weight w mapped to
//   1 / (1 + e^(-w)), 0 to 1;
// - `roll`: the head's tilt in radians from the line through the two eyes the eye cascade finds in the face's
//   upper half, positive when the face is turned counter-clockwise as seen; absent unless exactly two eyes are
//   found. Yaw is never estimated;
// - `captureQuality`: how usable the face's picture is, 0 to 1 — the mean of its sharpness (the variance v of the
//   grey picture's Laplacian as v / (v + 100)), its size (its height over a quarter of the frame's, at most 1) and
//   its confidence.
// Faces come largest first. An empty frame throws VisionError. Thread-safe: each thread keeps its own cascades.

#include <optional>
#include <vector>

#include "Platform/Vision/ObjectTracker.h"
#include "Platform/Vision/VisionFrame.h"

namespace Platform::Vision {

struct DetectedFace {
    NormalizedRect box;
    std::optional<float> roll;
    float confidence = 0;
    float captureQuality = 0;
};

/// The faces of `frame`. Throws VisionError for an empty frame, when the cascades are not installed, or when
/// OpenCV fails.
std::vector<DetectedFace> detectFaces(const FrameView& frame);

}  // namespace Platform::Vision
