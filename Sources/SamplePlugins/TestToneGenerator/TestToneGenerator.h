#pragma once
// TestToneGenerator: a sample video generator that fills a picture with one fully saturated colour whose hue
// turns once per second at "speed" 1 (from red at time 0), at a value of "brightness".
//
// The buffer form returns a new 8-bit BGRA buffer of the size asked (1 × 1 black when that size cannot be made).
// The into-image form logs each call and, on this CPU host (no command buffer), fills the host's output picture
// (BGRA or RGBA); with a GPU command buffer it encodes nothing.

#include "PluginKit/VideoGenerator.h"

#include <memory>
#include <string>
#include <vector>

namespace SamplePlugins {

class TestToneGenerator final : public PluginKit::VideoGenerator {
public:
    std::string identifier() const override { return "sample.testToneGenerator"; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override;

    Platform::Core::Task<> prepare(std::shared_ptr<PluginKit::PluginHost> host) override;
    Platform::Core::Task<> teardown() override;

    Platform::Core::Task<> generate(Platform::Imaging::PixelBufferView output,
                                    const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time,
                                    PluginKit::GpuCommandBuffer* commandBuffer) override;
    Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> generate(
        const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time,
        PluginKit::PixelSize size) override;

private:
    std::shared_ptr<PluginKit::PluginHost> host_;
};

}  // namespace SamplePlugins
