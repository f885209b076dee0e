#pragma once
// CompositorNode: one image step of a node graph. A node takes images keyed by input-port name and parameter
// values and gives images keyed by output-port name. Processing only builds image recipes; whoever consumes
// the graph's result renders it.
//
// Ports are fixed per node kind and listed in a fixed order; every port carries one image. `process` never
// fails: a node that cannot produce an image leaves the port out (an empty map when it produces nothing).
// It does not look at `isEnabled`: bypassing a disabled node is the graph walk's work.
//
// Nodes are shared between a graph, the facade and the node editor and edited on the main thread; `process`
// may run on any thread while nobody edits the node.
//
// Parameters are read by name and used only when stored as a float; any other case (or none) falls back to
// the node's own field or constant default. An int is never converted.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

struct NodePortDescriptor {
    /// The name connections and image maps use.
    std::string name;
    /// The name shown to the user.
    std::string label;
    friend bool operator==(const NodePortDescriptor&, const NodePortDescriptor&) = default;
};

/// Images by port name.
using NodeImages = std::map<std::string, Platform::Imaging::Image, std::less<>>;

class CompositorNode {
public:
    using Uuid = Platform::Core::Uuid;
    using Image = Platform::Imaging::Image;

    virtual ~CompositorNode() = default;
    CompositorNode(const CompositorNode&) = delete;
    CompositorNode& operator=(const CompositorNode&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    virtual const std::vector<NodePortDescriptor>& inputDescriptors() const = 0;
    virtual const std::vector<NodePortDescriptor>& outputDescriptors() const = 0;
    virtual NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                               const CoreMediaPlus::Rational& time) const = 0;

    /// The name of the first input port, or `fallback` when the node has none.
    std::string firstInputPort(const std::string& fallback = "input") const;
    /// The name of the first output port, or `fallback` when the node has none.
    std::string firstOutputPort(const std::string& fallback = "output") const;
    bool hasInputPort(const std::string& name) const;
    bool hasOutputPort(const std::string& name) const;

protected:
    CompositorNode(Uuid id, std::string name) : id_(id), name_(std::move(name)) {}

    /// The parameter's value when stored as a float, else nothing.
    static std::optional<double> floatParameter(const CoreMediaPlus::ParameterValues& parameters,
                                                const std::string& name);

private:
    const Uuid id_;
    std::string name_;
    bool enabled_ = true;
};

}  // namespace EffectsEngine
