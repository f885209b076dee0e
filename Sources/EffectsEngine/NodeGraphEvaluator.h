#pragma once
// NodeGraphEvaluator: evaluates node graphs at a time, feeding images into their input nodes and keeping the
// latest images of every node it ran in a cache that belongs to one time. The cache is emptied by the first
// evaluation at another time (compared on the stored numerator and denominator, so 1/2 after 2/4 empties it)
// or by `invalidateCache`. Every node is run again on every call: the cache supplies the images of upstream
// nodes and keeps the latest ones, it never skips work.
//
// Evaluation only builds an image recipe; `renderer` is held for callers that draw the result.
// Main thread only, like the graphs it evaluates (it sets their input nodes' images).

#include <optional>
#include <unordered_map>

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/NodeGraph.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

namespace EffectsEngine {

class NodeGraphEvaluator {
public:
    using Uuid = Platform::Core::Uuid;

    explicit NodeGraphEvaluator(Platform::Imaging::RendererOptions rendererOptions = {});

    /// Sets the image of every input node of `graph` named in `inputImages` (a lasting change; others keep
    /// theirs), then runs the graph. The result node's "output" image; without a result node, the first
    /// image (in output-port order) of the last node run. Nothing for a disabled graph (which is left
    /// untouched), an empty sort, or a node that gave no image.
    std::optional<Platform::Imaging::Image> evaluate(
        NodeGraph& graph, const std::unordered_map<Uuid, Platform::Imaging::Image>& inputImages,
        const CoreMediaPlus::Rational& time, const CoreMediaPlus::ParameterValues& parameters = {});

    void invalidateCache();
    /// How many nodes have cached images.
    std::size_t cacheSize() const { return resultCache_.size(); }
    const NodeResults& resultCache() const { return resultCache_; }
    const std::optional<CoreMediaPlus::Rational>& lastEvaluationTime() const { return lastEvaluationTime_; }
    const Platform::Imaging::Renderer& renderer() const { return renderer_; }

private:
    Platform::Imaging::Renderer renderer_;
    NodeResults resultCache_;
    std::optional<CoreMediaPlus::Rational> lastEvaluationTime_;
};

}  // namespace EffectsEngine
