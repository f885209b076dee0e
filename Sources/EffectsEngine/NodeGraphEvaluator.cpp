/*
 * Runs a graph against a results map that outlives the call. `evaluate` first sets the input
 * images, then empties the map if the time differs, then lets the graph fill it, and finally reads
 * the answer from it.
 */
#include "EffectsEngine/NodeGraphEvaluator.h"

#include "EffectsEngine/CompositorNodes.h"

namespace EffectsEngine {

NodeGraphEvaluator::NodeGraphEvaluator(Platform::Imaging::RendererOptions rendererOptions)
    : renderer_(rendererOptions) {}

void NodeGraphEvaluator::invalidateCache() {
    resultCache_.clear();
    // Forgetting the time as well returns the evaluator to its initial state.
    lastEvaluationTime_.reset();
}

std::optional<Platform::Imaging::Image> NodeGraphEvaluator::evaluate(
    NodeGraph& graph, const std::unordered_map<Uuid, Platform::Imaging::Image>& inputImages,
    const CoreMediaPlus::Rational& time, const CoreMediaPlus::ParameterValues& parameters) {
    if (!graph.isEnabled()) return std::nullopt;
    for (const auto& node : graph.nodes()) {
        const auto image = inputImages.find(node->id());
        if (image == inputImages.end()) continue;
        // An id that belongs to another kind of node is ignored.
        if (auto* input = dynamic_cast<InputNode*>(node.get())) input->setImage(image->second);
    }
    // Has to come before the run, which writes its images into this same map.
    if (!lastEvaluationTime_ || lastEvaluationTime_->numerator() != time.numerator() ||
        lastEvaluationTime_->denominator() != time.denominator()) {
        resultCache_.clear();
        lastEvaluationTime_ = time;
    }

    const auto order = graph.evaluateNodes(resultCache_, parameters, time);
    if (order.empty()) return std::nullopt;

    // A chosen result node is binding: if it gave no "output", nothing is returned and the last
    // node is not tried instead.
    if (const auto& outputID = graph.outputNodeID()) {
        const auto output = resultCache_.find(*outputID);
        if (output == resultCache_.end()) return std::nullopt;
        const auto image = output->second.find("output");
        if (image == output->second.end()) return std::nullopt;
        return image->second;
    }
    // The last node is last in the sort, not in insertion order: nodes C, A with an edge A to C
    // end with C.
    const auto last = graph.node(order.back());
    const auto images = resultCache_.find(order.back());
    if (!last || images == resultCache_.end()) return std::nullopt;
    for (const auto& port : last->outputDescriptors()) {
        const auto image = images->second.find(port.name);
        if (image != images->second.end()) return image->second;
    }
    return std::nullopt;
}

}  // namespace EffectsEngine
