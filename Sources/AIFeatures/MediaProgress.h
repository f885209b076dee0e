#pragma once
// Internal to AIFeatures: the progress of a pass over a media file, as the time reached over its duration.

#include "AIFeatures/AnalysisControl.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace AIFeatures {

class MediaProgress {
public:
    MediaProgress(const AnalysisControl& control, const Platform::Core::MediaTime& duration)
        : control_(control), seconds_(duration.isNumeric() ? Platform::Media::toSeconds(duration) : 0) {}

    void reach(const Platform::Core::MediaTime& time) const {
        if (seconds_ > 0 && time.isNumeric()) control_.report(Platform::Media::toSeconds(time) / seconds_);
    }

private:
    const AnalysisControl& control_;
    double seconds_;
};

}  // namespace AIFeatures
