#pragma once
// PluginHostService: the host side of PluginHost — it forwards a plug-in's log lines and parameter reports to two
// handlers supplied by whoever hosts the plug-in, and offers the buffers a plug-in renders into. This host renders
// on the CPU: it has no GPU command queue, so `makeCommandBuffer` gives nothing, and its pool holds image buffers
// in main memory.
//
// The service has no lock of its own: the handlers are called on the caller's thread and must be safe from any.

#include "PluginKit/GpuCommandBuffer.h"
#include "PluginKit/PluginHost.h"
#include "PluginKit/TexturePool.h"

#include <functional>
#include <memory>
#include <string>

namespace PluginKit {

class PluginHostService final : public PluginHost {
public:
    using LogHandler =
        std::function<void(CoreMediaPlus::LogLevel, const std::string& message, const std::string& plugin)>;
    using ParameterHandler = std::function<void(const std::string& name, const CoreMediaPlus::ParameterValue& value,
                                                const std::string& plugin)>;

    PluginHostService(LogHandler logHandler, ParameterHandler parameterHandler);

    void log(CoreMediaPlus::LogLevel level, const std::string& message, const std::string& plugin) override;
    void parameterChanged(const std::string& name, const CoreMediaPlus::ParameterValue& value,
                          const std::string& plugin) override;

    /// Always null: there is no GPU queue on this host.
    std::unique_ptr<GpuCommandBuffer> makeCommandBuffer() const { return nullptr; }
    TexturePool& texturePool() { return texturePool_; }

private:
    LogHandler logHandler_;
    ParameterHandler parameterHandler_;
    TexturePool texturePool_;
};

}  // namespace PluginKit
