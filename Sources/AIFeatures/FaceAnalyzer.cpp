/*
 * Copies the vision layer's faces into two smaller forms, one with pose and confidence, one ranked
 * by capture quality. Each method runs its own detection, so asking for both on one frame does
 * that work twice.
 */
#include "AIFeatures/FaceAnalyzer.h"

#include <algorithm>

#include "Platform/Vision/FaceDetector.h"

namespace AIFeatures {

std::vector<FaceInfo> FaceAnalyzer::detectFaces(const Platform::Vision::FrameView& frame) const {
    std::vector<FaceInfo> faces;
    for (const auto& face : Platform::Vision::detectFaces(frame))
        faces.push_back({face.box, face.roll, std::nullopt, face.confidence});
    return faces;
}

std::vector<FaceQuality> FaceAnalyzer::detectFaceQuality(const Platform::Vision::FrameView& frame) const {
    std::vector<FaceQuality> faces;
    for (const auto& face : Platform::Vision::detectFaces(frame)) faces.push_back({face.box, face.captureQuality});
    sortByQuality(faces);
    return faces;
}

void FaceAnalyzer::sortByQuality(std::vector<FaceQuality>& faces) {
    // Qualities must not be NaN, since the comparison would then no longer be the consistent
    // ordering the sort requires.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FaceQuality& a, const FaceQuality& b) { return a.quality > b.quality; });
}

}  // namespace AIFeatures
