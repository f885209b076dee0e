/*
 * Turns a status into one line of text, using only the field that belongs to its kind.
 */
#include "MediaManager/ProxyStatus.h"

#include <algorithm>
#include <cmath>

namespace MediaManager {

std::string ProxyStatus::description() const {
    switch (kind) {
    case Kind::generating: {
        // Clamping would let NaN through to the integer conversion, so non-finite progress shows
        // 0%; 1.7 shows 100%.
        const float percent = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) * 100.0f : 0.0f;
        return "generating(" + std::to_string(static_cast<long long>(std::trunc(percent))) + "%)";
    }
    case Kind::ready:
        return "ready(" + url.filename().string() + ")";
    case Kind::failed:
        return "failed(" + failureMessage + ")";
    case Kind::notStarted:
        return "notStarted";
    }
    return {};
}

}  // namespace MediaManager
