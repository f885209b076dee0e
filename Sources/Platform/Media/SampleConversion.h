#pragma once
// Float PCM samples as signed 16-bit ones, converted as FFmpeg's resampler converts them: scaled by 32768,
// rounded to the nearest, clipped to the 16-bit range (so 1.0 gives 32767 and -1.0 gives -32768).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Platform::Media {

inline std::int16_t signed16FromFloat(float sample) {
    const long scaled = std::isfinite(sample) ? std::lrintf(std::clamp(sample, -2.0f, 2.0f) * 32768.0f) : 0;
    return static_cast<std::int16_t>(std::clamp<long>(scaled, -32768, 32767));
}

}  // namespace Platform::Media
