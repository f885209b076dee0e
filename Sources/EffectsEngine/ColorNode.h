#pragma once
// The nodes of a colour-grading graph.
//
// Inner nodes run their children one after another (SerialNode) or run every layer on the same input and
// blend the results with one blend mode, later layers over earlier ones (ParallelNode). Leaves apply one
// effect: a filter effect (FilterNode, also used for LUTs, which keep their table in the node), the
// lift/gamma/gain wheels (ColorWheelNode) or the curves (CurvesNode). A disabled node passes its input on.
// A leaf applies its effect with the caller's parameters overridden by its own.
//
// Nodes are edited on the main thread; renderers use a deep copy (`clone`) that nobody edits, so a node
// in use by a render is never changed under it.

#include <memory>
#include <string>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "EffectsEngine/ColorWheelEffect.h"
#include "EffectsEngine/CurvesEffect.h"
#include "EffectsEngine/LUTEffect.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class ColorNode {
public:
    using Image = Platform::Imaging::Image;
    using Uuid = Platform::Core::Uuid;
    using Children = std::vector<std::shared_ptr<ColorNode>>;

    virtual ~ColorNode() = default;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    Image process(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const {
        return enabled_ ? processEnabled(image, parameters) : image;
    }
    /// A deep copy with the same ids.
    virtual std::shared_ptr<ColorNode> clone() const = 0;
    /// The children of a serial node or the layers of a parallel node; nothing for a leaf, which holds none.
    virtual Children* nodeList() { return nullptr; }
    const Children* nodeList() const { return const_cast<ColorNode*>(this)->nodeList(); }

protected:
    ColorNode(Uuid id, std::string name, bool enabled) : id_(id), name_(std::move(name)), enabled_(enabled) {}
    virtual Image processEnabled(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const = 0;

private:
    Uuid id_;
    std::string name_;
    bool enabled_;
};

class SerialNode final : public ColorNode {
public:
    SerialNode(Uuid id, std::string name, bool enabled, Children children = {})
        : ColorNode(id, std::move(name), enabled), children_(std::move(children)) {}

    const Children& children() const { return children_; }
    void append(std::shared_ptr<ColorNode> node) { children_.push_back(std::move(node)); }
    /// False (nothing removed) for an index outside the list.
    bool remove(std::size_t index);

    std::shared_ptr<ColorNode> clone() const override;
    Children* nodeList() override { return &children_; }

private:
    Image processEnabled(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const override;
    Children children_;
};

class ParallelNode final : public ColorNode {
public:
    ParallelNode(Uuid id, std::string name, bool enabled, CoreMediaPlus::BlendMode blendMode, Children layers = {})
        : ColorNode(id, std::move(name), enabled), blendMode_(blendMode), layers_(std::move(layers)) {}

    CoreMediaPlus::BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(CoreMediaPlus::BlendMode mode) { blendMode_ = mode; }
    const Children& layers() const { return layers_; }
    void addLayer(std::shared_ptr<ColorNode> node) { layers_.push_back(std::move(node)); }
    bool removeLayer(std::size_t index);

    std::shared_ptr<ColorNode> clone() const override;
    Children* nodeList() override { return &layers_; }

private:
    Image processEnabled(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const override;
    CoreMediaPlus::BlendMode blendMode_;
    Children layers_;
};

/// A leaf: an effect and its own parameter values.
class EffectNode : public ColorNode {
public:
    const CoreMediaPlus::ParameterValues& effectParameters() const { return effectParameters_; }
    void setEffectParameters(CoreMediaPlus::ParameterValues parameters) { effectParameters_ = std::move(parameters); }
    /// Writes every given value into the node's parameters; other names keep their values.
    void mergeParameters(const CoreMediaPlus::ParameterValues& values);

protected:
    EffectNode(Uuid id, std::string name, bool enabled, CoreMediaPlus::ParameterValues parameters)
        : ColorNode(id, std::move(name), enabled), effectParameters_(std::move(parameters)) {}
    Image processEnabled(const Image& image, const CoreMediaPlus::ParameterValues& parameters) const override;
    virtual Image applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const = 0;

private:
    CoreMediaPlus::ParameterValues effectParameters_;
};

class FilterNode final : public EffectNode {
public:
    FilterNode(Uuid id, std::string name, bool enabled, std::shared_ptr<const CIFilterEffect> effect,
               CoreMediaPlus::ParameterValues parameters = {})
        : EffectNode(id, std::move(name), enabled, std::move(parameters)), effect_(std::move(effect)) {}

    /// A node applying a LUT, which it keeps (its effect is a custom "LUT" effect reading "intensity").
    static std::shared_ptr<FilterNode> forLUT(Uuid id, std::string name, bool enabled,
                                              std::shared_ptr<const LUTEffect> lut,
                                              CoreMediaPlus::ParameterValues parameters = {});

    const std::shared_ptr<const CIFilterEffect>& effect() const { return effect_; }
    /// The LUT of a node made by `forLUT`, else null.
    const std::shared_ptr<const LUTEffect>& lut() const { return lut_; }
    std::shared_ptr<ColorNode> clone() const override;

private:
    Image applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const override;
    std::shared_ptr<const CIFilterEffect> effect_;
    std::shared_ptr<const LUTEffect> lut_;
};

class ColorWheelNode final : public EffectNode {
public:
    ColorWheelNode(Uuid id, std::string name, bool enabled, CoreMediaPlus::ParameterValues parameters = {})
        : EffectNode(id, std::move(name), enabled, std::move(parameters)) {}
    std::shared_ptr<ColorNode> clone() const override;

private:
    Image applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const override;
    ColorWheelEffect effect_;
};

class CurvesNode final : public EffectNode {
public:
    CurvesNode(Uuid id, std::string name, bool enabled, CoreMediaPlus::ParameterValues parameters = {})
        : EffectNode(id, std::move(name), enabled, std::move(parameters)) {}
    std::shared_ptr<ColorNode> clone() const override;

private:
    Image applyEffect(const Image& image, const CoreMediaPlus::ParameterValues& merged) const override;
    CurvesEffect effect_;
};

}  // namespace EffectsEngine
