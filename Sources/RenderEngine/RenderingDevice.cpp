/*
 * Builds the renderer on the first call to shared() and returns that same instance afterwards.
 */
#include "RenderEngine/RenderingDevice.h"

#include <algorithm>
#include <thread>

namespace RenderEngine {

RenderingDevice& RenderingDevice::shared() {
    static RenderingDevice device;  // thread-safe first use
    return device;
}

// hardware_concurrency() may return 0 when unknown, hence the minimum of 1.
RenderingDevice::RenderingDevice()
    : threadCount_(static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
      renderer_(Platform::Imaging::RendererOptions{0}) {}

}  // namespace RenderEngine
