#pragma once
// RenderingDevice: the one process-wide renderer that turns image recipes into pixels, shared by the
// compositor and the scopes. There is no GPU: rendering runs on the CPU imaging layer, split over the
// worker threads of the process's task scheduler, so the device always exists and never stops the
// program.
//
// Created on first use (thread-safely) and kept for the life of the process; rendering through it is
// safe from several threads at once.

#include "Platform/Imaging/Renderer.h"

namespace RenderEngine {

class RenderingDevice {
public:
    static RenderingDevice& shared();

    /// Renders with every worker thread the scheduler has.
    const Platform::Imaging::Renderer& renderer() const { return renderer_; }
    /// How many threads one render may use.
    int threadCount() const { return threadCount_; }

    RenderingDevice(const RenderingDevice&) = delete;
    RenderingDevice& operator=(const RenderingDevice&) = delete;

private:
    RenderingDevice();
    int threadCount_;
    Platform::Imaging::Renderer renderer_;
};

}  // namespace RenderEngine
