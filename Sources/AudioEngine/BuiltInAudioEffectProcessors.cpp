/*
 * Gives the built-in effects the plug-in processor interface without altering sound. The
 * constructor copies the parameter schema from the catalogue in BuiltInAudioEffects, and both
 * process overloads pass samples through. Nothing is acquired in prepare, so teardown has nothing
 * to release.
 */
#include "AudioEngine/BuiltInAudioEffectProcessors.h"

#include "AudioEngine/BuiltInAudioEffects.h"

#include <algorithm>
#include <cstring>

namespace AudioEngine {

BuiltInAudioEffectProcessor::BuiltInAudioEffectProcessor(std::string identifier) : identifier_(std::move(identifier)) {
    if (const auto* entry = BuiltInAudioEffects::descriptor(identifier_))
        parameterDescriptors_ = entry->parameterDescriptors;
}

Platform::Core::Task<> BuiltInAudioEffectProcessor::prepare(std::shared_ptr<PluginKit::PluginHost>) { co_return; }

Platform::Core::Task<> BuiltInAudioEffectProcessor::teardown() { co_return; }

Platform::Core::Task<std::shared_ptr<PluginKit::AudioPCMBuffer>> BuiltInAudioEffectProcessor::process(
    std::shared_ptr<PluginKit::AudioPCMBuffer> input, const CoreMediaPlus::ParameterValues&, CoreMediaPlus::Rational) {
    co_return input;
}

Platform::Core::Task<> BuiltInAudioEffectProcessor::process(std::span<const float> input, std::span<float> output,
                                                            std::int64_t, std::int64_t, double,
                                                            const CoreMediaPlus::ParameterValues&,
                                                            CoreMediaPlus::Rational) {
    if (input.empty() || output.empty()) co_return;
    // With 512 input and 256 output samples, 256 are copied; with the sizes swapped, the last 256
    // output samples keep their old contents. memmove permits the two spans to overlap, as when
    // processing in place.
    std::memmove(output.data(), input.data(), std::min(input.size(), output.size()) * sizeof(float));
}

}  // namespace AudioEngine
