/*
 * Implements `process` and the port lists of each node kind. A typical `process` looks up its
 * images by port name, returns an empty map when a needed one is absent, reads its float
 * parameters with the node's fields or constants as fallback, and chains registry filters into a
 * new image. The port names in the shared tables and the literals used in the `process` methods
 * must agree, because images are matched by name alone. Nothing is written back to a node while it
 * processes.
 */
#include "EffectsEngine/CompositorNodes.h"

#include <cmath>
#include <numbers>

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace FilterName = Imaging::FilterName;
namespace InputKey = Imaging::InputKey;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;

namespace {

// These tables are shared by all nodes and handed out by reference, so they must outlive every
// node and stay unchanged. Their order counts: the first entry is what `firstInputPort` and
// `firstOutputPort` report, so a blend node answers "background" and a keyer "output".
const std::vector<NodePortDescriptor> noPorts;
const std::vector<NodePortDescriptor> inputPort{{"input", "Input"}};
const std::vector<NodePortDescriptor> outputPort{{"output", "Output"}};
const std::vector<NodePortDescriptor> blendInputs{{"background", "Background"}, {"foreground", "Foreground"}};
const std::vector<NodePortDescriptor> keyerOutputs{{"output", "Output"}, {"matte", "Matte"}};

// Returns a pointer into the caller's map, or null when the port has no image; it is valid only as
// long as that map entry is. The lookup takes a `string_view` directly because `NodeImages`
// compares with the transparent `std::less<>`.
const Imaging::Image* find(const NodeImages& images, std::string_view port) {
    const auto found = images.find(port);
    return found == images.end() ? nullptr : &found->second;
}

// Takes `inputs` by value so that the image can be added to the filter's settings without touching
// the caller's set. Callers pass only the other inputs.
Imaging::Image applyFilter(std::string_view name, const Imaging::Image& image, Imaging::FilterInputs inputs) {
    inputs.set(InputKey::image, image);
    return Imaging::FilterRegistry::shared().apply(name, inputs);
}

// An empty name means that no blend filter applies and `blend` should composite source-over, as
// for `normal`. The switch has no default label, so a compiler that checks enum switches can
// report a mode that was added but not handled; the last return serves values outside the
// enumeration.
std::string_view blendFilterName(CoreMediaPlus::BlendMode mode) {
    using CoreMediaPlus::BlendMode;
    switch (mode) {
    case BlendMode::normal:
        return {};
    case BlendMode::add:
        return FilterName::additionCompositing;
    case BlendMode::multiply:
        return FilterName::multiplyCompositing;
    case BlendMode::screen:
        return FilterName::screenBlendMode;
    case BlendMode::overlay:
        return FilterName::overlayBlendMode;
    case BlendMode::softLight:
        return FilterName::softLightBlendMode;
    case BlendMode::hardLight:
        return FilterName::hardLightBlendMode;
    case BlendMode::difference:
        return FilterName::differenceBlendMode;
    }
    return {};
}

}  // namespace

// --- InputNode ---------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& InputNode::inputDescriptors() const { return noPorts; }
const std::vector<NodePortDescriptor>& InputNode::outputDescriptors() const { return outputPort; }

// Ignores its arguments: this is where images enter a graph, so the result depends only on the
// stored image.
NodeImages InputNode::process(const NodeImages&, const ParameterValues&, const Rational&) const {
    if (!image_) return {};
    return {{"output", *image_}};
}

// --- OutputNode --------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& OutputNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& OutputNode::outputDescriptors() const { return outputPort; }

NodeImages OutputNode::process(const NodeImages& inputs, const ParameterValues&, const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    return {{"output", *input}};
}

// --- BlendNode ---------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& BlendNode::inputDescriptors() const { return blendInputs; }
const std::vector<NodePortDescriptor>& BlendNode::outputDescriptors() const { return outputPort; }

Imaging::Image BlendNode::blend(const Image& foreground, const Image& background, CoreMediaPlus::BlendMode mode) {
    const auto filterName = blendFilterName(mode);
    if (!filterName.empty()) {
        // The foreground goes in as the image and the background as the backdrop. Swapping them
        // would change modes that are not symmetric, such as overlay and hard light.
        const Imaging::FilterInputs inputs{{std::string(InputKey::image), foreground},
                                           {std::string(InputKey::backgroundImage), background}};
        // A filter that yields no image falls through to source-over, so the caller gets a picture
        // in either case.
        if (auto blended = Imaging::FilterRegistry::shared().outputImage(filterName, inputs)) return *blended;
    }
    return foreground.compositedOver(background);
}

NodeImages BlendNode::process(const NodeImages& inputs, const ParameterValues& parameters, const Rational&) const {
    const auto* background = find(inputs, "background");
    const auto* foreground = find(inputs, "foreground");
    // With one side missing, the other is returned before opacity is read, so an opacity of 0.5
    // does not fade a lone foreground.
    if (!background) {
        if (!foreground) return {};
        return {{"output", *foreground}};
    }
    if (!foreground) return {{"output", *background}};

    // A float "opacity" parameter wins over the node's field. Below 1 it becomes the alpha row of
    // a colour matrix: at opacity 0.5, a foreground alpha of 0.8 turns into 0.4 before blending.
    const double opacity = floatParameter(parameters, "opacity").value_or(opacity_);
    Image layer = *foreground;
    // Written so that NaN, like 1 or more, leaves the layer alone.
    if (opacity < 1)
        layer = applyFilter(FilterName::colorMatrix, layer,
                            {{std::string(InputKey::aVector), Imaging::Vector(0, 0, 0, opacity)}});
    return {{"output", blend(layer, *background, blendMode_)}};
}

// --- TransformNode -----------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& TransformNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& TransformNode::outputDescriptors() const { return outputPort; }

NodeImages TransformNode::process(const NodeImages& inputs, const ParameterValues& parameters, const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    // Each value falls back on its own: when only "rotation" is given, the stored translation and
    // scale still apply.
    const double tx = floatParameter(parameters, "translateX").value_or(translateX);
    const double ty = floatParameter(parameters, "translateY").value_or(translateY);
    const double sx = floatParameter(parameters, "scaleX").value_or(scaleX);
    const double sy = floatParameter(parameters, "scaleY").value_or(scaleY);
    const double r = floatParameter(parameters, "rotation").value_or(rotation);
    // Each step is prepended to what is built so far, so a point is translated first and scaled last.
    const auto transform = Imaging::AffineTransform::identity()
                               .prepending(Imaging::AffineTransform::scale(sx, sy))
                               .prepending(Imaging::AffineTransform::rotation(r))
                               .prepending(Imaging::AffineTransform::translation(tx, ty));
    // With translation (5, 0), a quarter turn and scale 2, the point (10, 0) goes to (15, 0), then
    // (0, 15), then (0, 30). Another order would give another place, for example (5, 20) when
    // scaling comes first and translation last.
    return {{"output", input->transformed(transform)}};
}

// --- ColorCorrectionNode -----------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& ColorCorrectionNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& ColorCorrectionNode::outputDescriptors() const { return outputPort; }

NodeImages ColorCorrectionNode::process(const NodeImages& inputs, const ParameterValues& parameters,
                                        const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    Image image = *input;

    // The three controls are gathered into one set so that a single filter applies them together.
    // A control that is not given is not set here, which leaves it to the filter.
    Imaging::FilterInputs controls;
    const std::pair<const char*, std::string_view> controlKeys[] = {
        {"brightness", InputKey::brightness}, {"contrast", InputKey::contrast}, {"saturation", InputKey::saturation}};
    for (const auto& [parameter, key] : controlKeys)
        if (const auto value = floatParameter(parameters, parameter)) controls.set(key, *value);
    // With none of the three present the filter is skipped altogether. A value that is present
    // adds it even when it is neutral, because only presence is tested.
    if (!controls.values().empty()) image = applyFilter(FilterName::colorControls, image, std::move(controls));
    // Exposure works on the result of the colour controls, and gamma on the result of exposure.
    // The steps do not commute, so moving them changes the picture.
    if (const auto exposure = floatParameter(parameters, "exposure"))
        image = applyFilter(FilterName::exposureAdjust, image, {{std::string(InputKey::ev), *exposure}});
    if (const auto gamma = floatParameter(parameters, "gamma"))
        image = applyFilter(FilterName::gammaAdjust, image, {{std::string(InputKey::power), *gamma}});
    return {{"output", image}};
}

// --- BlurNode ----------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& BlurNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& BlurNode::outputDescriptors() const { return outputPort; }

NodeImages BlurNode::process(const NodeImages& inputs, const ParameterValues& parameters, const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    // The radius is handed to the filter as it stands, with no limit applied here.
    const double radius = floatParameter(parameters, "radius").value_or(radius_);
    return {{"output", applyFilter(FilterName::gaussianBlur, *input, {{std::string(InputKey::radius), radius}})}};
}

// --- KeyerNode ---------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& KeyerNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& KeyerNode::outputDescriptors() const { return keyerOutputs; }

NodeImages KeyerNode::process(const NodeImages& inputs, const ParameterValues& parameters, const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    const double keyHue = floatParameter(parameters, "keyHue").value_or(120);
    const double tolerance = floatParameter(parameters, "keyTolerance").value_or(0.2);
    // Converts degrees to radians with the sign reversed: the default 120 becomes about −2.0944.
    // The cast rounds the angle to single precision before widening it again, so dropping it would
    // slightly change the value the filter receives.
    const double angle = double(float(keyHue * -std::numbers::pi / 180));
    const Image turned = applyFilter(FilterName::hueAdjust, *input, {{std::string(InputKey::angle), angle}});
    // A tolerance of 0.2 puts the floor for green at 0.8: 0.5 is raised to 0.8 while 0.9 stays. A
    // larger tolerance lowers the floor. Red, blue and alpha are only held between 0 and 1.
    const Image clamped = applyFilter(FilterName::colorClamp, turned,
                                      {{std::string(InputKey::minComponents), Imaging::Vector(0, 1 - tolerance, 0, 0)},
                                       {std::string(InputKey::maxComponents), Imaging::Vector(1, 1, 1, 1)}});
    return {{"output", clamped}, {"matte", clamped}};
}

// --- CIFilterNode ------------------------------------------------------------------------------------------

const std::vector<NodePortDescriptor>& CIFilterNode::inputDescriptors() const { return inputPort; }
const std::vector<NodePortDescriptor>& CIFilterNode::outputDescriptors() const { return outputPort; }

NodeImages CIFilterNode::process(const NodeImages& inputs, const ParameterValues& parameters, const Rational&) const {
    const auto* input = find(inputs, "input");
    if (!input) return {};
    // Without an effect the node acts as a pass-through, so the nodes after it still get an image.
    if (!effect_) return {{"output", *input}};
    ParameterValues merged = parameters;
    // The node's values are written last into a copy of the incoming set, so they win: an incoming
    // 0.3 under a name the node holds as 0.8 reaches the effect as 0.8. Names the node does not
    // hold pass through. Values of any case are carried over, not just floats.
    for (const auto& name : effectParameters_.allKeys()) merged.set(name, effectParameters_.get(name));
    return {{"output", effect_->apply(*input, merged)}};
}

}  // namespace EffectsEngine
