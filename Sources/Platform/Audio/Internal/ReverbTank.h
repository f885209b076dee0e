#pragma once
// ReverbTank: the reverberator behind ReverbUnit — per output channel eight damped feedback combs in
// parallel, then four all-pass diffusers in series (the classic Schroeder–Moorer layout, tuned after
// Jezar's public-domain Freeverb), fed with the mono sum after a pre-delay. The right channel's delays
// are slightly longer than the left's, which decorrelates the two for a wide image.
//
// Buffers are sized once for the largest room; a room's shape (delay lengths, feedback, damping,
// pre-delay, width) can change on the render thread without allocating.

#include <array>
#include <cstddef>
#include <vector>

namespace Platform::Audio::Internal {

struct RoomShape {
    double size;        ///< scales every delay length (1 = the reference tuning)
    double feedback;    ///< comb feedback, below 1
    double damping;     ///< 0 … 1: how much the combs' loops low-pass
    double preDelayMs;  ///< before the tank
    double width;       ///< 0 (mono) … 1 (full stereo)
};

class ReverbTank {
public:
    static constexpr double maxSize = 1.6;
    static constexpr double maxPreDelayMs = 100.0;

    /// `outputs` is 1 or 2 tanks; `process` takes at most `maxFrames` frames at a time.
    ReverbTank(int sampleRate, int outputs, std::size_t maxFrames);

    /// Takes a new shape: delay lengths change, so the tank is cleared. Render thread; no allocation.
    void setShape(const RoomShape& shape) noexcept;
    void clear() noexcept;
    /// Reverberates `frames` frames: `left`/`right` (right may be null for one output) are read as the
    /// dry input and overwritten by dry·dryGain + reverb·wetGain.
    void process(float* left, float* right, std::size_t frames, float dryGain, float wetGain) noexcept;

private:
    struct Line {
        std::vector<float> buffer;  // sized for the largest room
        std::size_t length = 1;
        std::size_t index = 0;
    };
    static constexpr std::size_t combCount = 8;

    struct Channel {
        std::array<Line, combCount> combs;
        std::array<float, combCount> combFilter{};
        std::array<Line, 4> allPasses;
    };

    /// Writes the sum of the channel's combs over the block into `wet`.
    void runCombs(Line* lines, float* states, float* wet, std::size_t frames, float feedback, float damping) noexcept;
    void runAllPass(Line& line, float* wet, std::size_t frames) noexcept;

    const int sampleRate_;
    const std::size_t maxFrames_;
    std::vector<Channel> channels_;
    std::vector<float> tankInput_;           // scratch: the pre-delayed mono input of one block
    std::array<std::vector<float>, 2> wet_;  // scratch: each tank's output of one block
    Line preDelay_;
    RoomShape shape_{};
};

}  // namespace Platform::Audio::Internal
