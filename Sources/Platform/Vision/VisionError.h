#pragma once
// The error this layer's analyses throw for input they cannot work on (an empty frame, frames of different
// sizes, a region outside the picture) and for failures inside the vision library; the message says which.

#include <stdexcept>

namespace Platform::Vision {

class VisionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Platform::Vision
