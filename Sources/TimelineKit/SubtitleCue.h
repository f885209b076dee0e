#pragma once
// SubtitleCue: a timed piece of subtitle text with its look, shown from `startTime` up to, not
// including, `endTime`. Nothing requires the start to precede the end, the times to be positive, the
// text to be non-empty or cues not to overlap. Lines of the text are joined by "\n".

#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/SubtitleStyle.h"

#include <string>
#include <utility>

namespace TimelineKit {

struct SubtitleCue {
    SubtitleCue(Uuid id, std::string text, Rational startTime, Rational endTime, SubtitleStyle style)
        : id(id), text(std::move(text)), startTime(startTime), endTime(endTime), style(std::move(style)) {}

    /// endTime − startTime; negative when the end lies before the start.
    Rational duration() const { return endTime - startTime; }

    Uuid id;  ///< fixed at creation
    std::string text;
    Rational startTime;
    Rational endTime;
    SubtitleStyle style;
};

}  // namespace TimelineKit
