#pragma once
// MotionTracker: follows one object, given by its box in the first frame, through a sequence of frames and
// gives one TrackingResult per frame until the object is lost.
//
// Boxes are normalised (0 to 1 of the frame, origin at the lower left), as in TrackingData. Frame i is at
// startTime + i × (1 / frameRate), exactly: at 30000/1001 every sample sits on its frame's time however long
// the track. A frame rate that is not positive (or not valid) counts as 30.
//
// The track ends — without error, the results so far kept — at the first frame where the object is not
// found, leaves the frame, or is found with a confidence below `confidenceThreshold`; that frame gets no
// result even when the object would be found again later. An empty frame, frames of different sizes, an
// initial region outside the frame or a failure inside the vision library throw Platform::Vision::VisionError,
// and the results gathered so far are dropped.
//
// Synchronous on the caller's thread; nothing is kept between calls.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/TrackingData.h"
#include "Platform/Vision/ObjectTracker.h"
#include "Platform/Vision/VisionFrame.h"

namespace EffectsEngine {

class MotionTracker {
public:
    using TrackingLevel = Platform::Vision::TrackingLevel;
    /// The next frame, or nothing at the end. A frame's pixels must stay alive until the next call.
    using FrameSource = std::function<std::optional<Platform::Vision::FrameView>()>;

    MotionTracker(float confidenceThreshold, TrackingLevel trackingLevel)
        : confidenceThreshold_(confidenceThreshold), trackingLevel_(trackingLevel) {}

    float confidenceThreshold() const { return confidenceThreshold_; }
    TrackingLevel trackingLevel() const { return trackingLevel_; }

    std::vector<TrackingResult> trackObject(const TrackingRect& initialRegion,
                                            std::span<const Platform::Vision::FrameView> frames,
                                            const CoreMediaPlus::Rational& startTime,
                                            const CoreMediaPlus::Rational& frameRate) const;
    /// The same over frames read one at a time (a decoder, say), so a long clip need not be held in memory.
    std::vector<TrackingResult> trackObject(const TrackingRect& initialRegion, const FrameSource& nextFrame,
                                            const CoreMediaPlus::Rational& startTime,
                                            const CoreMediaPlus::Rational& frameRate) const;

    /// 1 / frameRate, or 1/30 when the rate is not positive.
    static CoreMediaPlus::Rational frameDuration(const CoreMediaPlus::Rational& frameRate);

private:
    float confidenceThreshold_;
    TrackingLevel trackingLevel_;
};

}  // namespace EffectsEngine
