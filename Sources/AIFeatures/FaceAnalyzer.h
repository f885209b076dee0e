#pragma once
// FaceAnalyzer: the faces of one frame (Platform::Vision::detectFaces), with boxes normalised to the frame,
// origin at the lower left. Roll comes from the eyes when both are found and is otherwise absent; yaw is always
// absent; the confidence and the capture quality are the vision layer's own estimates (FaceDetector.h).
// Stateless: any thread may use it. Errors of the vision layer (VisionError) reach the caller unchanged.

#include <optional>
#include <vector>

#include "Platform/Vision/ObjectTracker.h"
#include "Platform/Vision/VisionFrame.h"

namespace AIFeatures {

using Platform::Vision::NormalizedRect;

struct FaceInfo {
    NormalizedRect boundingBox;
    std::optional<float> roll;
    std::optional<float> yaw;
    float confidence = 0;
};

struct FaceQuality {
    NormalizedRect boundingBox;
    float quality = 0;
};

class FaceAnalyzer {
public:
    std::vector<FaceInfo> detectFaces(const Platform::Vision::FrameView& frame) const;
    /// The faces by capture quality, highest first; equal qualities keep their order.
    std::vector<FaceQuality> detectFaceQuality(const Platform::Vision::FrameView& frame) const;
    /// Orders quality entries as `detectFaceQuality` does.
    static void sortByQuality(std::vector<FaceQuality>& faces);
};

}  // namespace AIFeatures
