#pragma once
// What a trim may leave behind: a clip of positive length whose sourceIn is not before the start of
// its source. A trim that would leave anything else is refused.

#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/RefusalReasons.h"

namespace TimelineKit {

inline bool isPlayableSourceRange(const Rational& sourceIn, const Rational& sourceOut) {
    return sourceIn.isValid() && sourceOut.isValid() && Rational::zero() <= sourceIn && sourceIn < sourceOut;
}

/// Why a trim leaving the source range [sourceIn, sourceOut) is refused (see isPlayableSourceRange);
/// `clipRole` names the clip in the sentence ("the clip", "the right clip").
inline EditOutcome trimRefusal(const Rational& sourceIn, const Rational& sourceOut, const char* clipRole = "the clip") {
    if (!sourceIn.isValid() || !sourceOut.isValid()) return RefusalReasons::timeOutOfRange();
    if (!(sourceIn < sourceOut)) return RefusalReasons::trimToNothing(clipRole);
    return RefusalReasons::trimBeforeMedia(clipRole);
}

}  // namespace TimelineKit
