#pragma once
// ProcessingNode: the base of every plug-in processor. The registry files a processor by kind and
// `identifier`; a user calls `prepare` once before processing and `teardown` at the end. Processing
// before `prepare` or after `teardown` is allowed and simply has no host to report to.
//
// Asynchronous requirements return `Platform::Core::Task`; failures are thrown from the awaited task.

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "Platform/Core/Task.h"
#include "PluginKit/PluginHost.h"

#include <memory>
#include <string>
#include <vector>

namespace PluginKit {

class ProcessingNode {
public:
    virtual ~ProcessingNode() = default;

    /// The key under which the registry files the processor.
    virtual std::string identifier() const = 0;
    /// The parameters the processor understands, in display order.
    virtual std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const = 0;

    /// Called before processing; may keep `host` for logging. Can fail.
    virtual Platform::Core::Task<> prepare(std::shared_ptr<PluginHost> host) = 0;
    /// Called when the processor is no longer used. Cannot fail.
    virtual Platform::Core::Task<> teardown() = 0;
};

}  // namespace PluginKit
