#pragma once
// What a trim may leave behind: a clip of positive length whose sourceIn is not before the start of
// its source. A trim that would leave anything else is refused.

#include "TimelineKit/CommonTypes.h"

namespace TimelineKit {

inline bool isPlayableSourceRange(const Rational& sourceIn, const Rational& sourceOut) {
    return sourceIn.isValid() && sourceOut.isValid() && Rational::zero() <= sourceIn && sourceIn < sourceOut;
}

}  // namespace TimelineKit
