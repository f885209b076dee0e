/*
 * Passes log lines and parameter reports straight to the two handlers. Either handler may be left
 * empty, which drops its calls, because calling an empty std::function would throw
 * std::bad_function_call.
 */
#include "PluginKit/PluginHostService.h"

#include <utility>

namespace PluginKit {

PluginHostService::PluginHostService(LogHandler logHandler, ParameterHandler parameterHandler)
    : logHandler_(std::move(logHandler)), parameterHandler_(std::move(parameterHandler)) {}

void PluginHostService::log(CoreMediaPlus::LogLevel level, const std::string& message, const std::string& plugin) {
    if (logHandler_) logHandler_(level, message, plugin);
}

void PluginHostService::parameterChanged(const std::string& name, const CoreMediaPlus::ParameterValue& value,
                                         const std::string& plugin) {
    if (parameterHandler_) parameterHandler_(name, value, plugin);
}

}  // namespace PluginKit
