#pragma once
// FrameRate: frames per second as an exact fraction (30000/1001), as streams and encoders state it.
// 0/1 means unknown.

#include <cstdint>

namespace Platform::Media {

struct FrameRate {
    int numerator = 0;
    int denominator = 1;

    bool isKnown() const { return numerator > 0 && denominator > 0; }
    double framesPerSecond() const { return isKnown() ? static_cast<double>(numerator) / denominator : 0.0; }

    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

}  // namespace Platform::Media
