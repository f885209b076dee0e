#pragma once
// DenormalGuard: while alive, the calling thread flushes denormal floats to zero (x86 SSE), so decaying
// filter and reverb tails do not slow the render thread down a hundredfold. Restores the previous mode.

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Platform::Audio::Internal {

class DenormalGuard {
public:
#if defined(__SSE__)
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // flush-to-zero, denormals-are-zero
    ~DenormalGuard() { _mm_setcsr(saved_); }
#else
    DenormalGuard() = default;
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(__SSE__)
    unsigned int saved_;
#endif
};

}  // namespace Platform::Audio::Internal
