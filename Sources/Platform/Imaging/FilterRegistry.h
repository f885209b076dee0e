#pragma once
// FilterRegistry: the filters of this layer, looked up by the names that effects and project files
// store (FilterNames.h), and `Filter`, one named filter with its inputs set (made now, applied later).
//
// A filter is a function from its inputs to an output image. It "gives no output" when an input it needs
// is missing (usually "inputImage"); `outputImage` then answers nothing and `apply` hands back the input
// image. Applying a name the registry does not know also hands back the input image (or the empty image
// when there is none). Applying only builds a recipe: no pixel is computed until the image is rendered.
// The shared registry is built once, thread-safely, and never changes; it may be used from any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry {
public:
    /// Builds the output image from the inputs; nothing when an input the filter needs is missing.
    using FilterFunction = std::function<std::optional<Image>(const FilterInputs&)>;

    /// The registry holding every filter of this layer.
    static const FilterRegistry& shared();

    /// An empty registry (tests, or a caller assembling its own set).
    FilterRegistry() = default;
    /// Adds or replaces the filter called `name`.
    void add(std::string name, FilterFunction function);

    bool contains(std::string_view name) const;
    /// The registered names, sorted.
    std::vector<std::string> names() const;

    /// The filter's output; nothing when the name is unknown or the filter gives no output.
    std::optional<Image> outputImage(std::string_view name, const FilterInputs& inputs) const;
    /// The filter's output, or else the image under "inputImage" (the empty image when there is none).
    Image apply(std::string_view name, const FilterInputs& inputs) const;

private:
    const FilterFunction* find(std::string_view name) const;
    std::unordered_map<std::string, FilterFunction> filters_;
};

/// One named filter with its inputs, to be given an image and applied later. Made only for names the
/// registry knows.
class Filter {
public:
    /// Nothing when `registry` knows no filter called `name`.
    static std::optional<Filter> named(std::string_view name,
                                       const FilterRegistry& registry = FilterRegistry::shared());

    const std::string& name() const { return name_; }
    const FilterInputs& inputs() const { return inputs_; }
    void setValue(std::string_view key, FilterValue value) { inputs_.set(key, std::move(value)); }
    /// The output for the current inputs; nothing when the filter gives none.
    std::optional<Image> outputImage() const { return registry_->outputImage(name_, inputs_); }

private:
    Filter(std::string name, const FilterRegistry* registry) : name_(std::move(name)), registry_(registry) {}
    std::string name_;
    FilterInputs inputs_;
    const FilterRegistry* registry_;
};

}  // namespace Platform::Imaging
