#pragma once
// VideoEffect: a per-frame video filter with two paths. The GPU form writes into an output image the host
// provides, alongside an optional command buffer (null on this CPU host); the buffer form returns a
// picture — a new buffer, or the input itself when the effect cannot make one.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/GpuCommandBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <memory>

namespace PluginKit {

class VideoEffect : public ProcessingNode {
public:
    virtual Platform::Core::Task<> process(Platform::Imaging::ConstPixelBufferView input,
                                           Platform::Imaging::PixelBufferView output,
                                           const CoreMediaPlus::ParameterValues& parameters,
                                           CoreMediaPlus::Rational time, GpuCommandBuffer* commandBuffer) = 0;

    virtual Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> process(
        std::shared_ptr<Platform::Imaging::PixelBuffer> input, const CoreMediaPlus::ParameterValues& parameters,
        CoreMediaPlus::Rational time) = 0;
};

}  // namespace PluginKit
