#pragma once
// Small sources and effect units for the graph tests, whose outputs reveal what the graph did with
// them: a constant, and units that add or scale by a known amount.

#include <algorithm>
#include <memory>
#include <span>

#include "Platform/Audio/AudioSource.h"
#include "Platform/Audio/EffectUnit.h"

namespace GraphTest {

/// The same value in every sample.
class ConstantSource final : public Platform::Audio::AudioSource {
public:
    explicit ConstantSource(float value) : value_(value) {}
    void render(std::span<float> destination, const Platform::Audio::AudioFormat&, std::int64_t) noexcept override {
        std::fill(destination.begin(), destination.end(), value_);
    }

private:
    float value_;
};

/// out = in * scale + offset, on every sample.
class AffineUnit final : public Platform::Audio::EffectUnit {
public:
    AffineUnit(float scale, float offset) : scale_(scale), offset_(offset) {}

protected:
    void allocate(const Platform::Audio::AudioFormat&, std::size_t) override {}
    void clearState() noexcept override {}
    void process(Platform::Audio::AudioBlock& block) noexcept override {
        for (int c = 0; c < block.channelCount(); ++c)
            for (float& sample : block.channel(c)) sample = sample * scale_ + offset_;
    }

private:
    float scale_, offset_;
};

}  // namespace GraphTest
