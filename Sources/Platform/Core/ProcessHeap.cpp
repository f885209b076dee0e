#include "Platform/Core/ProcessHeap.h"

#include <cstdlib>  // the C library's own headers say which library it is (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer or ThreadSanitizer their own allocator replaces the C library's: nothing to tune.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORVANTA_GLIBC_HEAP 1
#endif

namespace Platform::Core {

bool limitHeapArenas(int arenas) {
#ifdef ORVANTA_GLIBC_HEAP
    return arenas > 0 && ::mallopt(M_ARENA_MAX, arenas) == 1;
#else
    (void)arenas;
    return false;
#endif
}

}  // namespace Platform::Core
