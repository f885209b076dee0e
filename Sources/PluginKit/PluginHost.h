#pragma once
// PluginHost: the services the editor offers a running processor — logging under the plug-in's
// identifier and reporting a parameter change. Handed to `ProcessingNode::prepare`.

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterValue.h"

#include <string>

namespace PluginKit {

class PluginHost {
public:
    virtual ~PluginHost() = default;

    virtual void log(CoreMediaPlus::LogLevel level, const std::string& message, const std::string& plugin) = 0;
    virtual void parameterChanged(const std::string& name, const CoreMediaPlus::ParameterValue& value,
                                  const std::string& plugin) = 0;
};

}  // namespace PluginKit
