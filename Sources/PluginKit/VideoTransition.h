#pragma once
// VideoTransition: a transition between two video sources, drawn at a progress from 0 (all `from`) to 1
// (all `to`). Like the effects it has a form that writes into a host image (with an optional command
// buffer, null on this CPU host) and a form that returns a new buffer.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/GpuCommandBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <memory>

namespace PluginKit {

class VideoTransition : public ProcessingNode {
public:
    virtual Platform::Core::Task<> render(Platform::Imaging::ConstPixelBufferView from,
                                          Platform::Imaging::ConstPixelBufferView to,
                                          Platform::Imaging::PixelBufferView output, double progress,
                                          const CoreMediaPlus::ParameterValues& parameters,
                                          GpuCommandBuffer* commandBuffer) = 0;

    virtual Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> render(
        std::shared_ptr<Platform::Imaging::PixelBuffer> from, std::shared_ptr<Platform::Imaging::PixelBuffer> to,
        double progress, const CoreMediaPlus::ParameterValues& parameters) = 0;
};

}  // namespace PluginKit
