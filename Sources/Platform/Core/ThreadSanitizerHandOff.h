#pragma once
// Hand-overs between threads that ThreadSanitizer cannot see: work passed to the workers of a library built
// without it (oneTBB's scheduler synchronises through atomics inside libtbb) and passed back. Its suppressions
// of such libraries match only while the earlier access's stack can still be restored, which a long run's
// history may no longer hold; announcing the hand-over instead keeps its reports to real races. Without
// ThreadSanitizer these do nothing.

#if defined(__SANITIZE_THREAD__)
#define PLATFORM_CORE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_CORE_THREAD_SANITIZER 1
#endif
#endif

#ifdef PLATFORM_CORE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace Platform::Core {

/// What this thread wrote so far is handed over through `token` (any address both sides agree on).
inline void handOverThrough([[maybe_unused]] const void* token) {
#ifdef PLATFORM_CORE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#endif
}

/// What was handed over through `token` is taken in by this thread.
inline void takeOverThrough([[maybe_unused]] const void* token) {
#ifdef PLATFORM_CORE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace Platform::Core
