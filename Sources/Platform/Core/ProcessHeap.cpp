#include "Platform/Core/ProcessHeap.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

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

int heapArenaCount() {
#ifdef ORVANTA_GLIBC_HEAP
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&text, &size);
    if (stream == nullptr) return -1;
    const bool written = ::malloc_info(0, stream) == 0;
    std::fclose(stream);
    int count = written ? 0 : -1;
    const std::string_view report(text, text == nullptr ? 0 : size);
    constexpr std::string_view arenaTag = "<heap nr=";
    for (auto at = report.find(arenaTag); written && at != std::string_view::npos; at = report.find(arenaTag, at + 1)) {
        ++count;
    }
    std::free(text);
    return count;
#else
    return -1;
#endif
}

}  // namespace Platform::Core
