/*
 * Answers port queries for any node kind from the descriptor lists its subclass supplies, and
 * reads float parameters for the subclasses' `process`.
 */
#include "EffectsEngine/CompositorNode.h"

#include <algorithm>

namespace EffectsEngine {

namespace {

bool hasPort(const std::vector<NodePortDescriptor>& ports, const std::string& name) {
    return std::any_of(ports.begin(), ports.end(), [&](const NodePortDescriptor& port) { return port.name == name; });
}

}  // namespace

// Returns a copy, since `fallback` may be a temporary made from the default argument. The answer
// follows the descriptor order, so reordering a node's port list changes it.
std::string CompositorNode::firstInputPort(const std::string& fallback) const {
    const auto& ports = inputDescriptors();
    return ports.empty() ? fallback : ports.front().name;
}

std::string CompositorNode::firstOutputPort(const std::string& fallback) const {
    const auto& ports = outputDescriptors();
    return ports.empty() ? fallback : ports.front().name;
}

bool CompositorNode::hasInputPort(const std::string& name) const { return hasPort(inputDescriptors(), name); }

bool CompositorNode::hasOutputPort(const std::string& name) const { return hasPort(outputDescriptors(), name); }

// Comes back empty both for an absent name and for a value of another case; callers treat the two
// alike, with `value_or` or by skipping a step.
std::optional<double> CompositorNode::floatParameter(const CoreMediaPlus::ParameterValues& parameters,
                                                     const std::string& name) {
    const auto value = parameters.get(name);
    if (!value) return std::nullopt;
    if (const auto* number = value->getIf<CoreMediaPlus::ParameterValue::Float>()) return number->value;
    return std::nullopt;
}

}  // namespace EffectsEngine
