#include "Platform/Imaging/Internal/PlaneMemory.h"

#include <new>

#include "Platform/Core/KeptBlocks.h"

namespace Platform::Imaging::Internal {

void PlaneMemoryRelease::operator()(float* block) const { Core::releaseBlock({block, bytes}); }

PlaneMemory acquirePlaneMemory(std::size_t floats) {
    if (floats > std::size_t(-1) / sizeof(float)) throw std::bad_alloc();
    const Core::KeptBlock block = Core::acquireBlock(floats * sizeof(float));
    if (!block.data) throw std::bad_alloc();
    return PlaneMemory(static_cast<float*>(block.data), PlaneMemoryRelease{block.bytes});
}

std::size_t keptPlaneMemoryBytes() { return Core::keptBlockBytes(); }

}  // namespace Platform::Imaging::Internal
