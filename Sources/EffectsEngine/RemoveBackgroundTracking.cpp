/*
 * Follows one subject through a run of label masks. A mask is reduced to one normalised box per
 * label; the boxes are scored against the box carried in the state, or by size and place when that
 * gives no choice, and the winner is blended into the state. Results depend on earlier calls, so
 * one state belongs to one run of frames, passed in order.
 */
#include "EffectsEngine/RemoveBackgroundTracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace EffectsEngine {

namespace {

constexpr double matchThreshold = -0.15;
constexpr std::int64_t maxMismatchedFrames = 8;
constexpr double followStep = 0.6;

// Boxes that lie apart or only touch give 0, and so do two empty boxes, which would otherwise
// divide by zero. Two 0.2 × 0.2 boxes shifted by 0.1 in x share 0.02 of 0.06, about 0.33.
double intersectionOverUnion(const NormalizedBox& a, const NormalizedBox& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    const double intersection = (w > 0 && h > 0) ? w * h : 0.0;
    const double unionArea = a.area() + b.area() - intersection;
    return unionArea > 0 ? intersection / unionArea : 0.0;
}

double centreDistance(const NormalizedBox& box, double x, double y) {
    return std::hypot(box.centreX() - x, box.centreY() - y);
}

// The first label with the highest score; a later one replaces it only with a strictly higher score.
template <class Score>
std::pair<std::uint8_t, double> best(const std::map<std::uint8_t, NormalizedBox>& boxes, Score score) {
    std::pair<std::uint8_t, double> result{0, -std::numeric_limits<double>::infinity()};
    bool first = true;
    for (const auto& [label, box] : boxes) {
        const double value = score(box);
        if (first || value > result.second) result = {label, value};
        first = false;
    }
    return result;
}

}  // namespace

std::map<std::uint8_t, NormalizedBox> instanceBoxes(const Platform::Vision::Mask& labels,
                                                    std::span<const std::uint8_t> instances) {
    std::map<std::uint8_t, NormalizedBox> boxes;
    // Rows are read width bytes apart, so a buffer shorter than width × height would be read past
    // its end.
    if (labels.isEmpty() || labels.bytes.size() < std::size_t(labels.width) * std::size_t(labels.height)) return boxes;

    struct Extent {
        int minX = std::numeric_limits<int>::max(), minY = std::numeric_limits<int>::max(), maxX = -1, maxY = -1;
    };
    std::array<bool, 256> wanted{};
    for (std::uint8_t label : instances) wanted[label] = label != 0;
    std::array<Extent, 256> extents{};
    for (int y = 0; y < labels.height; ++y) {
        const std::uint8_t* row = labels.bytes.data() + std::size_t(y) * std::size_t(labels.width);
        for (int x = 0; x < labels.width; ++x) {
            const std::uint8_t label = row[x];
            if (!wanted[label]) continue;
            Extent& e = extents[label];
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
        }
    }
    const double w = labels.width, h = labels.height;
    for (int label = 1; label < 256; ++label) {
        const Extent& e = extents[std::size_t(label)];
        if (e.maxX < 0) continue;
        // The extents include their last pixel, hence the + 1: columns 2 to 5 of a 10-wide mask
        // give x 0.2 and width 0.4.
        boxes[std::uint8_t(label)] = {e.minX / w, e.minY / h, (e.maxX + 1) / w - e.minX / w,
                                      (e.maxY + 1) / h - e.minY / h};
    }
    return boxes;
}

std::vector<std::uint8_t> selectTrackedInstance(const Platform::Vision::ForegroundInstances& instances,
                                                SubjectTrackingState& state) {
    const auto boxes = instanceBoxes(instances.labels, instances.instances);
    if (boxes.empty()) return instances.instances;

    std::optional<std::uint8_t> chosen;
    if (state.trackedBox) {
        const NormalizedBox tracked = *state.trackedBox;
        // An unmoved box scores 1. One without overlap scores -0.1 at a centre distance of 0.4,
        // still a match, and -0.175 at 0.7, which is not.
        const auto [label, score] = best(boxes, [&](const NormalizedBox& box) {
            return intersectionOverUnion(box, tracked) -
                   0.25 * centreDistance(box, tracked.centreX(), tracked.centreY());
        });
        if (score > matchThreshold) {
            state.lostFrames = 0;
            chosen = label;
        } else if (++state.lostFrames > maxMismatchedFrames) {
            // Reached on the ninth mismatch in a row; with the box gone, the update below starts
            // afresh at the new pick instead of easing towards it.
            state.trackedBox.reset();
            state.lostFrames = 0;
        }
    }
    if (!chosen) {
        // A centred 0.4 × 0.5 box scores 0.2; the same box centred 0.4 away scores 0.8 × 0.2 =
        // 0.16.
        chosen = best(boxes, [](const NormalizedBox& box) {
                     return (1 - 0.5 * centreDistance(box, 0.5, 0.5)) * box.width * box.height;
                 }).first;
    }

    const NormalizedBox& box = boxes.at(*chosen);
    if (state.trackedBox) {
        const NormalizedBox& t = *state.trackedBox;
        // The new box is complete before it is assigned, so all four fields are computed from the
        // old one: x going from 0.2 towards 0.3 becomes 0.26.
        state.trackedBox = NormalizedBox{t.x + followStep * (box.x - t.x), t.y + followStep * (box.y - t.y),
                                         t.width + followStep * (box.width - t.width),
                                         t.height + followStep * (box.height - t.height)};
    } else {
        state.trackedBox = box;
    }
    return {*chosen};
}

}  // namespace EffectsEngine
