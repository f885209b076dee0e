#include "Platform/Audio/EffectUnit.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Platform::Audio {

void EffectUnit::prepare(const AudioFormat& format, std::size_t maxFramesPerBlock) {
    if (prepared_ && format == format_ && maxFramesPerBlock <= maxFramesPerBlock_) return;
    allocate(format, maxFramesPerBlock);
    format_ = format;
    maxFramesPerBlock_ = maxFramesPerBlock;
    clearState();
    prepared_ = true;
}

void EffectUnit::render(AudioBlock& block) noexcept {
    if (!prepared_ || block.channelCount() != format_.channelCount || block.frameCount() > maxFramesPerBlock_) return;
    if (resetRequested_.exchange(false, std::memory_order_acq_rel)) clearState();
    if (isBypassed() || block.empty()) return;
    process(block);
    if (!isFinite(block)) {
        clearState();
        block.clear();
    }
}

bool EffectUnit::isFinite(const AudioBlock& block) noexcept {
    // An all-ones exponent marks both infinities and NaN; adding one to the exponent field then carries
    // into the sign bit, so OR-ing the sums over the block finds any. Four samples at a time.
    using WordQuad = std::uint32_t __attribute__((vector_size(16)));
    constexpr std::uint32_t exponent = 0x7f800000u, carry = 0x00800000u;
    WordQuad quads{};
    std::uint32_t words = 0;
    for (int c = 0; c < block.channelCount(); ++c) {
        const auto samples = block.channel(c);
        std::size_t i = 0;
        for (; i + 4 <= samples.size(); i += 4) {
            WordQuad bits;
            std::memcpy(&bits, samples.data() + i, sizeof bits);
            quads |= (bits & exponent) + carry;
        }
        for (; i < samples.size(); ++i) words |= (std::bit_cast<std::uint32_t>(samples[i]) & exponent) + carry;
    }
    words |= quads[0] | quads[1] | quads[2] | quads[3];
    return (words & 0x80000000u) == 0;
}

}  // namespace Platform::Audio
