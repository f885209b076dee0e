/*
 * Runs images through a tree of grading nodes and makes deep copies of it. Serial nodes feed each
 * child the previous child's output, whereas parallel nodes give every enabled layer the same
 * input and blend the results. Effect nodes merge the caller's parameters with their own and pass
 * them to applyEffect(), which the filter, wheel and curves nodes each implement. Cloning keeps
 * ids, so a node can be found in a copy by the id it had in the source tree.
 */
#include "EffectsEngine/ColorNode.h"

#include "Platform/Imaging/BlendFilters.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

namespace {

Imaging::BlendMode imagingMode(CoreMediaPlus::BlendMode mode) {
    using CoreMediaPlus::BlendMode;
    // There is no default label, so compilers that check enum switches can point out a newly added
    // mode. The return after the switch catches values outside the listed ones.
    switch (mode) {
    case BlendMode::normal:
        return Imaging::BlendMode::normal;
    case BlendMode::add:
        return Imaging::BlendMode::add;
    case BlendMode::multiply:
        return Imaging::BlendMode::multiply;
    case BlendMode::screen:
        return Imaging::BlendMode::screen;
    case BlendMode::overlay:
        return Imaging::BlendMode::overlay;
    case BlendMode::softLight:
        return Imaging::BlendMode::softLight;
    case BlendMode::hardLight:
        return Imaging::BlendMode::hardLight;
    case BlendMode::difference:
        return Imaging::BlendMode::difference;
    }
    return Imaging::BlendMode::normal;
}

ColorNode::Children cloned(const ColorNode::Children& nodes) {
    ColorNode::Children copies;
    copies.reserve(nodes.size());
    // Each child clones itself, so the copy keeps its concrete node type and nested lists are
    // copied all the way down.
    for (const auto& node : nodes) copies.push_back(node->clone());
    return copies;
}

template <class List>
bool removeAt(List& list, std::size_t index) {
    if (index >= list.size()) return false;
    list.erase(list.begin() + std::ptrdiff_t(index));
    return true;
}

}  // namespace

bool SerialNode::remove(std::size_t index) { return removeAt(children_, index); }

std::shared_ptr<ColorNode> SerialNode::clone() const {
    return std::make_shared<SerialNode>(id(), name(), isEnabled(), cloned(children_));
}

ColorNode::Image SerialNode::processEnabled(const Image& image,
                                            const CoreMediaPlus::ParameterValues& parameters) const {
    Image current = image;
    // Order matters, since each step works on the image the one before produced. With no children
    // the input comes back unchanged.
    for (const auto& child : children_) current = child->process(current, parameters);
    return current;
}

bool ParallelNode::removeLayer(std::size_t index) { return removeAt(layers_, index); }

std::shared_ptr<ColorNode> ParallelNode::clone() const {
    return std::make_shared<ParallelNode>(id(), name(), isEnabled(), blendMode_, cloned(layers_));
}

ColorNode::Image ParallelNode::processEnabled(const Image& image,
                                              const CoreMediaPlus::ParameterValues& parameters) const {
    std::optional<Image> result;
    for (const auto& layer : layers_) {
        // A disabled layer is left out of the blend altogether. With layers A, B and C and B
        // disabled, A becomes the base and C is then blended with it.
        if (!layer->isEnabled()) continue;
        const Image out = layer->process(image, parameters);
        // The new layer goes first and the accumulated result second. Swapping them would change
        // modes that are not symmetric, such as overlay.
        result = result ? Imaging::blend(out, *result, imagingMode(blendMode_)) : out;
    }
    // The result is still empty when there are no layers or all are disabled.
    return result.value_or(image);
}

void EffectNode::mergeParameters(const CoreMediaPlus::ParameterValues& values) {
    // Incoming values replace stored ones of the same name; stored names that are missing from the
    // input stay as they are.
    for (const auto& name : values.allKeys()) effectParameters_.set(name, values.get(name));
}

ColorNode::Image EffectNode::processEnabled(const Image& image,
                                            const CoreMediaPlus::ParameterValues& parameters) const {
    CoreMediaPlus::ParameterValues merged = parameters;
    // The node's own values are written last and so win: if the caller passes a tolerance of 0.3
    // and the node stores 0.1, the effect sees 0.1.
    for (const auto& name : effectParameters_.allKeys()) merged.set(name, effectParameters_.get(name));
    return applyEffect(image, merged);
}

std::shared_ptr<FilterNode> FilterNode::forLUT(Uuid id, std::string name, bool enabled,
                                               std::shared_ptr<const LUTEffect> lut,
                                               CoreMediaPlus::ParameterValues parameters) {
    // The callback captures its own copy of the shared pointer, which keeps the LUT alive as long
    // as the effect and leaves lut free to be moved into the node afterwards. lut must not be
    // null, because the callback dereferences it. The frame time is ignored.
    auto effect =
        CIFilterEffect::custom("LUT", [lut](const Image& image, const CoreMediaPlus::ParameterValues& values,
                                            const CoreMediaPlus::Rational&) { return lut->apply(image, values); });
    auto node = std::make_shared<FilterNode>(id, std::move(name), enabled, std::move(effect), std::move(parameters));
    node->lut_ = std::move(lut);
    return node;
}

std::shared_ptr<ColorNode> FilterNode::clone() const {
    auto copy = std::make_shared<FilterNode>(id(), name(), isEnabled(), effect_, effectParameters());
    // The constructor does not take the LUT, so it is set separately. Effect and LUT are shared
    // with the source node, both being held as const; only the parameters are the copy's own.
    copy->lut_ = lut_;
    return copy;
}

ColorNode::Image FilterNode::applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const {
    return effect_ ? effect_->apply(image, merged) : image;
}

std::shared_ptr<ColorNode> ColorWheelNode::clone() const {
    // Only the common node state and the parameters are passed on. State added to this node later
    // must be passed here too, or snapshots will lose it.
    return std::make_shared<ColorWheelNode>(id(), name(), isEnabled(), effectParameters());
}

ColorNode::Image ColorWheelNode::applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const {
    return effect_.apply(image, merged);
}

std::shared_ptr<ColorNode> CurvesNode::clone() const {
    return std::make_shared<CurvesNode>(id(), name(), isEnabled(), effectParameters());
}

ColorNode::Image CurvesNode::applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const {
    return effect_.apply(image, merged);
}

}  // namespace EffectsEngine
