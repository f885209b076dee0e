#pragma once
// ColorGradingAPI: builds and edits clips' colour-grading graphs in the ColorGradingStore, and loads LUTs.
//
// Shape: once a node has been added, a graph's root is a SerialNode ("Root", made when needed, holding a
// former root of another kind). Nodes without a parent, or whose parent is not found, go to the end of the
// root's children; a node under a serial parent goes to its children, under a parallel parent to its
// layers. A parent that holds no nodes (a wheel, curves or filter node) refuses the add: nothing is added
// and nothing is returned. Every edit that changes a graph is announced through the store, so the picture
// that plays and exports follows. Not commands: a page editing through these records each gesture as one
// undo step with a grade command (GestureCommands.h). Main executor only.

#include <filesystem>
#include <optional>
#include <string>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/LUTLoader.h"
#include "EffectsEngine/ColorGradingGraph.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

namespace OrvantaAPI {

class ColorGradingStore;

class ColorGradingAPI {
public:
    using Uuid = Platform::Core::Uuid;

    explicit ColorGradingAPI(ColorGradingStore& store) : store_(store) {}

    ColorGradingStore& store() const { return store_; }
    /// Announces the clip whose grade was created, removed or changed.
    Platform::Core::Signal<Uuid>& changed() const;

    /// The clip's graph, created when it has none.
    std::shared_ptr<EffectsEngine::ColorGradingGraph> createGraph(const Uuid& clipID);
    /// The clip's graph or null; never creates one.
    std::shared_ptr<EffectsEngine::ColorGradingGraph> graph(const Uuid& clipID) const;
    void removeGraph(const Uuid& clipID);

    Uuid addSerialNode(const Uuid& clipID, const std::string& name);
    Uuid addParallelNode(const Uuid& clipID, const std::string& name, CoreMediaPlus::BlendMode blendMode);
    /// "Color Wheels"; nothing when the parent holds no nodes.
    std::optional<Uuid> addColorWheelNode(const Uuid& clipID, const std::optional<Uuid>& parentNodeID = std::nullopt);
    /// "Curves".
    std::optional<Uuid> addCurvesNode(const Uuid& clipID, const std::optional<Uuid>& parentNodeID = std::nullopt);
    /// A filter node on the named imaging filter, with no parameter mapping.
    std::optional<Uuid> addFilterNode(const Uuid& clipID, const std::string& filterName,
                                      const std::optional<Uuid>& parentNodeID = std::nullopt);

    /// Switches one node; nothing when the clip, its root or the node is missing.
    void setNodeEnabled(const Uuid& clipID, const Uuid& nodeID, bool enabled);
    /// Merges values into an effect node's parameters; serial and parallel nodes are left alone.
    void setNodeParameters(const Uuid& clipID, const Uuid& nodeID, const CoreMediaPlus::ParameterValues& parameters);

    /// The clip's whole grade in its stored form (what the grade commands carry); empty when it has none.
    std::string storedGrade(const Uuid& clipID) const;

    /// Reads a ".cube" or ".3dl" file; throws EffectsEngine::LUTError.
    EffectsEngine::LUTData loadLUT(const std::filesystem::path& path) const { return lutLoader_.load(path); }
    /// A LUT node at the top level that keeps the table; returns its id.
    Uuid applyLUT(const Uuid& clipID, EffectsEngine::LUTData lut, const std::string& name);

    /// The image through the clip's graph; the image itself when the clip has none.
    Platform::Imaging::Image processImage(const Platform::Imaging::Image& image, const Uuid& clipID,
                                          const CoreMediaPlus::ParameterValues& parameters = {}) const;

private:
    /// Places `node` (see the header comment); false when the parent holds no nodes.
    bool place(const Uuid& clipID, std::shared_ptr<EffectsEngine::ColorNode> node, const std::optional<Uuid>& parentID);

    ColorGradingStore& store_;
    EffectsEngine::LUTLoader lutLoader_;
};

}  // namespace OrvantaAPI
