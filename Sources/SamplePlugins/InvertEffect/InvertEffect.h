#pragma once
// InvertEffect: a sample video effect that moves every colour byte toward its inverse by an "intensity" from 0
// (unchanged) to 1 (255 − v), leaving alpha alone. It works on 8-bit four-component pictures (BGRA, RGBA); other
// formats pass through unchanged.
//
// The buffer form returns a new buffer. The into-image form logs each call and, on this CPU host (no command
// buffer), writes the result into the host's output picture; with a GPU command buffer it encodes nothing.

#include "PluginKit/VideoEffect.h"

#include <memory>
#include <string>
#include <vector>

namespace SamplePlugins {

class InvertEffect final : public PluginKit::VideoEffect {
public:
    std::string identifier() const override { return "sample.invertEffect"; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override;

    Platform::Core::Task<> prepare(std::shared_ptr<PluginKit::PluginHost> host) override;
    Platform::Core::Task<> teardown() override;

    Platform::Core::Task<> process(Platform::Imaging::ConstPixelBufferView input,
                                   Platform::Imaging::PixelBufferView output,
                                   const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time,
                                   PluginKit::GpuCommandBuffer* commandBuffer) override;
    Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> process(
        std::shared_ptr<Platform::Imaging::PixelBuffer> input, const CoreMediaPlus::ParameterValues& parameters,
        CoreMediaPlus::Rational time) override;

private:
    std::shared_ptr<PluginKit::PluginHost> host_;
};

}  // namespace SamplePlugins
