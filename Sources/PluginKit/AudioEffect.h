#pragma once
// AudioEffect: an audio processor with two paths — on a shared PCM buffer (returning the processed
// buffer, possibly the input itself) and on raw interleaved float samples.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "PluginKit/AudioPCMBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <cstdint>
#include <memory>
#include <span>

namespace PluginKit {

class AudioEffect : public ProcessingNode {
public:
    virtual Platform::Core::Task<std::shared_ptr<AudioPCMBuffer>> process(
        std::shared_ptr<AudioPCMBuffer> input, const CoreMediaPlus::ParameterValues& parameters,
        CoreMediaPlus::Rational time) = 0;

    /// `input` and `output` carry their own sample counts; an empty span stands for a missing buffer.
    virtual Platform::Core::Task<> process(std::span<const float> input, std::span<float> output,
                                           std::int64_t frameCount, std::int64_t channelCount, double sampleRate,
                                           const CoreMediaPlus::ParameterValues& parameters,
                                           CoreMediaPlus::Rational time) = 0;
};

}  // namespace PluginKit
