#pragma once
// The timeline reads clip speeds through the one exact speed mapping (see CoreMediaPlus/ExactSpeed.h).

#include "CoreMediaPlus/ExactSpeed.h"

namespace TimelineKit {

using CoreMediaPlus::exactSpeed;
using CoreMediaPlus::exactSpeedMaxDenominator;
using CoreMediaPlus::minimumSpeed;

}  // namespace TimelineKit
