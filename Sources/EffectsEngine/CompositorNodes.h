#pragma once
// The eight compositor node kinds. Filters are applied by name through the imaging layer's filter registry.
//
//   InputNode            no inputs              "output"             its image, when it has one
//   OutputNode           "input"                "output"             the input, unchanged
//   BlendNode            "background",          "output"             the foreground, its alpha scaled by the
//                        "foreground"                                opacity when below 1, blended over the
//                                                                    background by the node's mode; either
//                                                                    image alone passes through unchanged
//   TransformNode        "input"                "output"             scaled, then rotated (radians), then
//                                                                    translated: a point moves by (tx, ty),
//                                                                    turns about the origin, then scales
//   ColorCorrectionNode  "input"                "output"             "brightness"/"contrast"/"saturation" by
//                                                                    colour controls, then "exposure", then
//                                                                    "gamma"; only those given are applied
//   BlurNode             "input"                "output"             Gaussian blur of "radius" (uncropped)
//   KeyerNode            "input"                "output", "matte"    hue turned by −"keyHue" degrees (120),
//                                                                    green clamped to ≥ 1 − "keyTolerance"
//                                                                    (0.2); both ports carry that image
//   CIFilterNode         "input"                "output"             a filter effect, the node's own values
//                                                                    overriding the incoming parameters

#include <memory>
#include <optional>

#include "CoreMediaPlus/Enumerations.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "EffectsEngine/CompositorNode.h"

namespace EffectsEngine {

class InputNode final : public CompositorNode {
public:
    InputNode(Uuid id, std::string name, std::optional<Image> image)
        : CompositorNode(id, std::move(name)), image_(std::move(image)) {}

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); }

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;

private:
    std::optional<Image> image_;
};

class OutputNode final : public CompositorNode {
public:
    OutputNode(Uuid id, std::string name) : CompositorNode(id, std::move(name)) {}

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;
};

class BlendNode final : public CompositorNode {
public:
    BlendNode(Uuid id, std::string name, CoreMediaPlus::BlendMode blendMode, double opacity)
        : CompositorNode(id, std::move(name)), blendMode_(blendMode), opacity_(opacity) {}

    CoreMediaPlus::BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(CoreMediaPlus::BlendMode mode) { blendMode_ = mode; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }

    /// `foreground` over `background` by `mode`; source-over when the mode's filter gives nothing.
    static Image blend(const Image& foreground, const Image& background, CoreMediaPlus::BlendMode mode);

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;

private:
    CoreMediaPlus::BlendMode blendMode_;
    double opacity_;
};

class TransformNode final : public CompositorNode {
public:
    TransformNode(Uuid id, std::string name) : CompositorNode(id, std::move(name)) {}

    double translateX = 0;
    double translateY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;
};

class ColorCorrectionNode final : public CompositorNode {
public:
    ColorCorrectionNode(Uuid id, std::string name) : CompositorNode(id, std::move(name)) {}

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;
};

class BlurNode final : public CompositorNode {
public:
    BlurNode(Uuid id, std::string name, double radius) : CompositorNode(id, std::move(name)), radius_(radius) {}

    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;

private:
    double radius_;
};

class KeyerNode final : public CompositorNode {
public:
    KeyerNode(Uuid id, std::string name) : CompositorNode(id, std::move(name)) {}

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;
};

class CIFilterNode final : public CompositorNode {
public:
    CIFilterNode(Uuid id, std::string name, std::shared_ptr<const CIFilterEffect> effect,
                 CoreMediaPlus::ParameterValues effectParameters)
        : CompositorNode(id, std::move(name)),
          effect_(std::move(effect)),
          effectParameters_(std::move(effectParameters)) {}

    const std::shared_ptr<const CIFilterEffect>& effect() const { return effect_; }
    const CoreMediaPlus::ParameterValues& effectParameters() const { return effectParameters_; }
    void setEffectParameters(CoreMediaPlus::ParameterValues parameters) { effectParameters_ = std::move(parameters); }

    const std::vector<NodePortDescriptor>& inputDescriptors() const override;
    const std::vector<NodePortDescriptor>& outputDescriptors() const override;
    NodeImages process(const NodeImages& inputs, const CoreMediaPlus::ParameterValues& parameters,
                       const CoreMediaPlus::Rational& time) const override;

private:
    const std::shared_ptr<const CIFilterEffect> effect_;
    CoreMediaPlus::ParameterValues effectParameters_;
};

}  // namespace EffectsEngine
