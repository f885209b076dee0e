#pragma once
// GpuCommandBuffer: the queue of GPU work a host may hand to the GPU forms of the processors. This host
// renders on the CPU and has no command buffer, so it passes none (a null pointer); a processor then does
// its work directly on the image buffers it is given.

namespace PluginKit {

class GpuCommandBuffer {
public:
    virtual ~GpuCommandBuffer() = default;
};

}  // namespace PluginKit
