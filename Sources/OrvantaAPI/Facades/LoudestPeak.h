#pragma once
// LoudestPeak: one meter channel between the audio render thread and the main executor. The render thread raises
// it with each block's peak (atomics only: it never waits); a delivery on the main executor takes the loudest
// peak since the last one, so a short sound measured while the main executor was busy still shows. A delivery
// that finds nothing measured since the last reads the last peak again.
#include <atomic>

namespace OrvantaAPI {

class LoudestPeak {
public:
    /// Render thread.
    void raise(float peak) {
        float held = loudest_.load(std::memory_order_relaxed);
        while (!(held >= peak) && !loudest_.compare_exchange_weak(held, peak, std::memory_order_relaxed)) {
        }
    }
    /// Main executor.
    float take() {
        const float peak = loudest_.exchange(nothing, std::memory_order_relaxed);
        if (peak != nothing) last_ = peak;
        return last_;
    }

private:
    static constexpr float nothing = -1;  // below every peak
    std::atomic<float> loudest_{nothing};
    float last_ = 0;
};

}  // namespace OrvantaAPI
