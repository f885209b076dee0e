#include "Platform/Imaging/Internal/PlaneMemory.h"

#include <new>

#include "Platform/Core/KeptBlocks.h"

namespace Platform::Imaging::Internal {

namespace {

// Never destroyed (see KeptBlockPool). Small blocks come from the allocator's own caches; only large ones are worth
// keeping. Planes of other sizes are other renders' to reuse: none gives way.
Core::KeptBlockPool& pool() {
    static Core::KeptBlockPool& instance =
        *new Core::KeptBlockPool({std::size_t(1) << 20, std::size_t(1) << 29, false});  // 1 MiB, 512 MiB
    return instance;
}

}  // namespace

void PlaneMemoryRelease::operator()(float* block) const { pool().release({block, floats * sizeof(float)}); }

PlaneMemory acquirePlaneMemory(std::size_t floats) {
    if (floats > std::size_t(-1) / sizeof(float)) throw std::bad_alloc();
    const Core::KeptBlock block = pool().acquire(floats * sizeof(float));
    if (!block.data) throw std::bad_alloc();
    return PlaneMemory(static_cast<float*>(block.data), PlaneMemoryRelease{block.bytes / sizeof(float)});
}

std::size_t keptPlaneMemoryBytes() { return pool().keptBytes(); }

}  // namespace Platform::Imaging::Internal
