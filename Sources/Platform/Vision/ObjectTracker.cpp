#include "Platform/Vision/ObjectTracker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

#include "Platform/Vision/Internal/FrameMat.h"
#include "Platform/Vision/VisionError.h"

namespace Platform::Vision {

namespace {

// The appearance the confidence is measured against is kept at most this many pixels on its longer side.
constexpr double appearanceLongSide = 48;
constexpr double appearanceUpdateRate = 0.1;
constexpr double appearanceUpdateConfidence = 0.5;
// The appearance is looked for around the filter's box grown by this share of its size on every side, so a
// box a little off the object still scores the object's likeness.
constexpr double searchMargin = 0.25;
// Less than this share of the filter's box inside the frame and the object has left it.
constexpr double minimumVisibleShare = 0.5;
constexpr double minimumSidePixels = 2;

// The accurate level moves the box to its best likeness when that differs from the filter's box by more than
// this share of the box's size, and starts the filter afresh there (the filter itself keeps one size).
constexpr double refinementThreshold = 0.04;

cv::Rect2d toPixels(const NormalizedRect& box, cv::Size frame) {
    return {box.x * frame.width, (1.0 - box.y - box.height) * frame.height, box.width * frame.width,
            box.height * frame.height};
}

NormalizedRect toNormalized(const cv::Rect2d& box, cv::Size frame) {
    return {box.x / frame.width, 1.0 - (box.y + box.height) / frame.height, box.width / frame.width,
            box.height / frame.height};
}

cv::Rect2d clampedToFrame(const cv::Rect2d& box, cv::Size frame) {
    return box & cv::Rect2d(0, 0, frame.width, frame.height);
}

bool isUsable(const cv::Rect2d& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height) &&
           box.width >= minimumSidePixels && box.height >= minimumSidePixels;
}

cv::Rect wholePixels(const cv::Rect2d& box, cv::Size frame) {
    return cv::Rect(cv::Point(int(std::floor(box.x)), int(std::floor(box.y))),
                    cv::Point(int(std::ceil(box.x + box.width)), int(std::ceil(box.y + box.height)))) &
           cv::Rect(0, 0, frame.width, frame.height);
}

cv::Mat resizedFloat(const cv::Mat& picture, cv::Size size) {
    cv::Mat resized;
    cv::resize(picture, resized, size, 0, 0, size.area() < picture.size().area() ? cv::INTER_AREA : cv::INTER_LINEAR);
    resized.convertTo(resized, CV_32F);
    return resized;
}

// The object's first appearance: the grey picture inside its box, shrunk to the appearance size.
cv::Mat firstAppearance(const cv::Mat& grey, const cv::Rect& box) {
    const double scale = std::min(1.0, appearanceLongSide / std::max(box.width, box.height));
    return resizedFloat(grey(box), cv::Size(std::max(1, int(std::lround(box.width * scale))),
                                            std::max(1, int(std::lround(box.height * scale)))));
}

struct Likeness {
    double score = 0;      // best normalised correlation, 0…1
    cv::Mat patch;         // the picture that scored it, at the appearance's size
    cv::Rect2d placement;  // where that picture lies in the frame
};

// How well `appearance` matches the picture around `box` when the object is `box` times `sizeFactor` large:
// the picture near the box is scaled so that the object has the appearance's size, and the best normalised
// correlation over every placement is taken.
Likeness likenessAround(const cv::Mat& grey, const cv::Rect2d& box, const cv::Mat& appearance, double sizeFactor) {
    const cv::Rect window = wholePixels({box.x - searchMargin * box.width, box.y - searchMargin * box.height,
                                         box.width * (1 + 2 * searchMargin), box.height * (1 + 2 * searchMargin)},
                                        grey.size());
    const double scaleX = appearance.cols / (box.width * sizeFactor);
    const double scaleY = appearance.rows / (box.height * sizeFactor);
    cv::Mat scaled = resizedFloat(grey(window), cv::Size(std::max(1, int(std::lround(window.width * scaleX))),
                                                         std::max(1, int(std::lround(window.height * scaleY)))));
    // At the frame's edge the window may be smaller than the appearance: repeat its edge pixels.
    const int padX = std::max(0, appearance.cols - scaled.cols);
    const int padY = std::max(0, appearance.rows - scaled.rows);
    if (padX > 0 || padY > 0) cv::copyMakeBorder(scaled, scaled, 0, padY, 0, padX, cv::BORDER_REPLICATE);

    cv::Scalar mean, deviation;
    cv::meanStdDev(appearance, mean, deviation);
    cv::Mat scores;
    cv::matchTemplate(scaled, appearance, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
    // A flat appearance has no likeness to measure: the filter's word stands.
    if (deviation[0] < 1e-3) best = 1;
    const cv::Rect2d placement(window.x + at.x / scaleX, window.y + at.y / scaleY, appearance.cols / scaleX,
                               appearance.rows / scaleY);
    return {std::clamp(std::isfinite(best) ? best : 0.0, 0.0, 1.0), scaled(cv::Rect(at, appearance.size())).clone(),
            placement};
}

// The filters' size estimates wander by several percent, and a finely textured object stops looking like
// itself when compared at the wrong size: the likeness is the best over a few sizes around the box's.
Likeness likeness(const cv::Mat& grey, const cv::Rect2d& box, const cv::Mat& appearance) {
    Likeness best;
    for (const double sizeFactor : {0.88, 0.94, 1.0, 1.06, 1.12}) {
        Likeness candidate = likenessAround(grey, box, appearance, sizeFactor);
        if (candidate.score > best.score || best.patch.empty()) best = std::move(candidate);
    }
    return best;
}

// The normalised correlation of two pictures of one size.
double correlation(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat score;
    cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
    const double value = score.at<float>(0, 0);
    return std::isfinite(value) ? value : 0.0;
}

bool differsNotably(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double size = std::max(b.width, b.height);
    const auto centre = [](const cv::Rect2d& r) { return cv::Point2d(r.x + r.width / 2, r.y + r.height / 2); };
    const cv::Point2d shift = centre(a) - centre(b);
    return std::abs(a.width - b.width) > refinementThreshold * b.width ||
           std::abs(a.height - b.height) > refinementThreshold * b.height ||
           std::hypot(shift.x, shift.y) > refinementThreshold * size;
}

}  // namespace

struct ObjectTracker::Implementation {
    TrackingLevel level;
    NormalizedRect initialBox;
    cv::Ptr<cv::Tracker> filter;
    cv::Size frameSize;
    cv::Mat initialAppearance;
    cv::Mat appearance;
    cv::Mat colour;  // reused between frames
    cv::Mat grey;
    bool lost = false;

    void prepare(const FrameView& frame) {
        if (frame.isEmpty()) throw VisionError("The frame to track in holds no picture.");
        if (filter && cv::Size(frame.width, frame.height) != frameSize)
            throw VisionError("Every frame of one track must have the size of the first.");
        const cv::Mat rgba = Internal::wrapRgba(frame);
        cv::cvtColor(rgba, colour, cv::COLOR_RGBA2BGR);
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    }

    TrackedObject start(const FrameView& frame) {
        frameSize = {frame.width, frame.height};
        const cv::Rect2d box = clampedToFrame(toPixels(initialBox, frameSize), frameSize);
        if (!isUsable(box)) throw VisionError("The region to track is empty or lies outside the frame.");
        const cv::Rect whole = wholePixels(box, frameSize);
        filter = cv::TrackerKCF::create();
        filter->init(colour, whole);
        initialAppearance = firstAppearance(grey, whole);
        appearance = initialAppearance.clone();
        return {toNormalized(box, frameSize), 1.0f};
    }

    std::optional<TrackedObject> follow() {
        cv::Rect found;
        if (!filter->update(colour, found)) return std::nullopt;
        const cv::Rect2d box(found);
        const cv::Rect2d visible = clampedToFrame(box, frameSize);
        if (!isUsable(visible) || visible.area() < minimumVisibleShare * box.area()) return std::nullopt;
        const Likeness match = likeness(grey, visible, appearance);
        cv::Rect2d result = visible;
        if (level == TrackingLevel::accurate && match.score > appearanceUpdateConfidence &&
            differsNotably(match.placement, visible)) {
            const cv::Rect2d refined = clampedToFrame(match.placement, frameSize);
            if (isUsable(refined) && refined.area() >= minimumVisibleShare * match.placement.area()) {
                result = refined;
                filter = cv::TrackerKCF::create();
                filter->init(colour, wholePixels(refined, frameSize));
            }
        }
        // The appearance learns only from pictures that still look like the first one, so it cannot drift onto
        // the background once the object has gone.
        if (match.score > appearanceUpdateConfidence &&
            correlation(match.patch, initialAppearance) > appearanceUpdateConfidence)
            appearance = (1 - appearanceUpdateRate) * appearance + appearanceUpdateRate * match.patch;
        return TrackedObject{toNormalized(result, frameSize), float(match.score)};
    }
};

ObjectTracker::ObjectTracker(TrackingLevel level, NormalizedRect initialBox)
    : implementation_(std::make_unique<Implementation>()) {
    implementation_->level = level;
    implementation_->initialBox = initialBox;
}

ObjectTracker::~ObjectTracker() = default;

std::optional<TrackedObject> ObjectTracker::track(const FrameView& frame) {
    auto& im = *implementation_;
    if (im.lost) return std::nullopt;
    try {
        im.prepare(frame);
        if (!im.filter) return im.start(frame);
        auto found = im.follow();
        if (!found) im.lost = true;
        return found;
    } catch (const cv::Exception& error) {
        throw VisionError(std::string("Tracking failed: ") + error.what());
    }
}

}  // namespace Platform::Vision
