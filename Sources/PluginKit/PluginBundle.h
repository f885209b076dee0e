#pragma once
// PluginBundle: the principal object of a plug-in bundle. The registry makes one with the bundle's
// factory (a default constructor for types built into the editor), reads its manifest and asks it for a
// processor whose kind matches `manifest().category`.

#include "PluginKit/PluginManifest.h"
#include "PluginKit/ProcessingNode.h"

#include <memory>

namespace PluginKit {

class PluginBundle {
public:
    virtual ~PluginBundle() = default;

    virtual const PluginManifest& manifest() const = 0;
    /// A new processor. Cannot fail.
    virtual std::shared_ptr<ProcessingNode> createProcessingNode() = 0;
};

}  // namespace PluginKit
