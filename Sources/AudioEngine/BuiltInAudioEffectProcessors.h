#pragma once
// The four built-in effects in the shape of plug-in audio processors. Their sound comes from the units the
// effect chain builds for their instances; these processors pass audio through unchanged and keep no host.

#include "PluginKit/AudioEffect.h"

#include <string>
#include <vector>

namespace AudioEngine {

/// A pass-through processor carrying one catalogue entry's identifier and parameter schema.
class BuiltInAudioEffectProcessor : public PluginKit::AudioEffect {
public:
    std::string identifier() const override { return identifier_; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override {
        return parameterDescriptors_;
    }

    Platform::Core::Task<> prepare(std::shared_ptr<PluginKit::PluginHost> host) override;
    Platform::Core::Task<> teardown() override;

    /// Returns `input` itself.
    Platform::Core::Task<std::shared_ptr<PluginKit::AudioPCMBuffer>> process(
        std::shared_ptr<PluginKit::AudioPCMBuffer> input, const CoreMediaPlus::ParameterValues& parameters,
        CoreMediaPlus::Rational time) override;
    /// Copies the first min(input, output) samples; nothing when either is empty.
    Platform::Core::Task<> process(std::span<const float> input, std::span<float> output, std::int64_t frameCount,
                                   std::int64_t channelCount, double sampleRate,
                                   const CoreMediaPlus::ParameterValues& parameters,
                                   CoreMediaPlus::Rational time) override;

protected:
    /// Takes the schema of the catalogue entry `identifier` (empty when there is none).
    explicit BuiltInAudioEffectProcessor(std::string identifier);

private:
    std::string identifier_;
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors_;
};

class ParametricEQEffect final : public BuiltInAudioEffectProcessor {
public:
    ParametricEQEffect() : BuiltInAudioEffectProcessor("builtin.audio.parametricEQ") {}
};

class CompressorEffect final : public BuiltInAudioEffectProcessor {
public:
    CompressorEffect() : BuiltInAudioEffectProcessor("builtin.audio.compressor") {}
};

class ReverbEffect final : public BuiltInAudioEffectProcessor {
public:
    ReverbEffect() : BuiltInAudioEffectProcessor("builtin.audio.reverb") {}
};

class DelayEffect final : public BuiltInAudioEffectProcessor {
public:
    DelayEffect() : BuiltInAudioEffectProcessor("builtin.audio.delay") {}
};

}  // namespace AudioEngine
