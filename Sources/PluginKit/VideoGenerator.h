#pragma once
// VideoGenerator: produces frames without an input, either into an image the host provides (with an
// optional command buffer, null on this CPU host) or as a new buffer of a given size in pixels.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/GpuCommandBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <memory>

namespace PluginKit {

/// A frame size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

class VideoGenerator : public ProcessingNode {
public:
    virtual Platform::Core::Task<> generate(Platform::Imaging::PixelBufferView output,
                                            const CoreMediaPlus::ParameterValues& parameters,
                                            CoreMediaPlus::Rational time, GpuCommandBuffer* commandBuffer) = 0;

    virtual Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> generate(
        const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time, PixelSize size) = 0;
};

}  // namespace PluginKit
