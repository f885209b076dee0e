#pragma once
// Reuse of large float blocks across renders. Fresh memory costs a page fault per 4 KiB on first touch,
// which for the planes of a 1080p blur is more than the blur itself; released blocks are kept (up to a
// limit) and handed out again to the next render that needs as much. The kept blocks are an idle reserve
// (Platform::Core::IdleReserves): once no render has asked for a block during a while, they are freed.

#include <cstddef>
#include <memory>

namespace Platform::Imaging::Internal {

struct PlaneMemoryRelease {
    std::size_t floats = 0;
    void operator()(float* block) const;
};

using PlaneMemory = std::unique_ptr<float[], PlaneMemoryRelease>;

/// A block of at least `floats` floats (contents undefined).
PlaneMemory acquirePlaneMemory(std::size_t floats);
/// The bytes of the released blocks kept for later renders.
std::size_t keptPlaneMemoryBytes();

}  // namespace Platform::Imaging::Internal
