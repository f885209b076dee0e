#pragma once
// The process heap's shape, set once at start-up by the editor. The allocator gives each thread that meets
// contention an arena of its own (up to eight per processor), and an arena keeps the free memory at its top
// resident until it passes a threshold of many megabytes; a trim returns free pages inside an arena but never
// that top. With the editor's dozens of threads (decoders, render pool, background renderer, server) those
// tops added up to about 90 MB at 100,000 clips. A handful of arenas keeps them few while the threads that
// allocate in parallel (frame pools, decoders' buffer pools) still rarely wait for one another.

namespace Platform::Core {

/// The arenas the editor's heap is limited to.
inline constexpr int editorHeapArenas = 4;

/// Limits the heap to `arenas` arenas (threads share them beyond that). Call before starting threads: arenas
/// made earlier stay. Returns false where the allocator does not take the limit (another C library, or a
/// sanitizer's allocator in its place).
bool limitHeapArenas(int arenas = editorHeapArenas);

}  // namespace Platform::Core
