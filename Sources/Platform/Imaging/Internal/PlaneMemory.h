#pragma once
// Large float blocks for a render's planes, reused across renders (KeptBlocks.h): fresh memory costs a page fault
// per 4 KiB on first touch, which for the planes of a 1080p blur is more than the blur itself.

#include <cstddef>
#include <memory>

namespace Platform::Imaging::Internal {

struct PlaneMemoryRelease {
    std::size_t bytes = 0;  ///< the whole block's
    void operator()(float* block) const;
};

using PlaneMemory = std::unique_ptr<float[], PlaneMemoryRelease>;

/// A block of at least `floats` floats (contents undefined).
PlaneMemory acquirePlaneMemory(std::size_t floats);
/// The bytes of the released blocks kept for later renders.
std::size_t keptPlaneMemoryBytes();

}  // namespace Platform::Imaging::Internal
