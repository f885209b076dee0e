/*
 * Maps filter names to functions and runs them. Lookups go through find: contains uses it to vet a
 * name, outputImage to get the function it calls, and apply adds a fallback image on top of
 * outputImage. Filter::named checks the name once, then keeps a pointer to the registry for later
 * calls.
 */
#include "Platform/Imaging/FilterRegistry.h"

#include <algorithm>

#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/CubeFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/GeneratorFilters.h"
#include "Platform/Imaging/GeometryFilters.h"

namespace Platform::Imaging {

const FilterRegistry& FilterRegistry::shared() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const FilterRegistry registry = [] {
        FilterRegistry r;
        registerColorFilters(r);
        registerCubeFilters(r);
        registerBlendFilters(r);
        registerBlurFilters(r);
        registerGeneratorFilters(r);
        registerGeometryFilters(r);
        return r;
    }();
    return registry;
}

void FilterRegistry::add(std::string name, FilterFunction function) {
    filters_.insert_or_assign(std::move(name), std::move(function));
}

// The pointer leads into the map. It survives later additions, but adding the same name again
// replaces the function behind it.
const FilterRegistry::FilterFunction* FilterRegistry::find(std::string_view name) const {
    const auto it = filters_.find(std::string(name));
    return it == filters_.end() ? nullptr : &it->second;
}

bool FilterRegistry::contains(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> FilterRegistry::names() const {
    std::vector<std::string> result;
    result.reserve(filters_.size());
    for (const auto& entry : filters_) result.push_back(entry.first);
    // A hash map has no dependable iteration order, so sorting is what makes the list repeatable.
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<Image> FilterRegistry::outputImage(std::string_view name, const FilterInputs& inputs) const {
    const FilterFunction* function = find(name);
    if (function == nullptr) return std::nullopt;
    return (*function)(inputs);
}

Image FilterRegistry::apply(std::string_view name, const FilterInputs& inputs) const {
    if (auto output = outputImage(name, inputs)) return *std::move(output);
    return inputs.image(InputKey::image).value_or(Image());
}

std::optional<Filter> Filter::named(std::string_view name, const FilterRegistry& registry) {
    if (!registry.contains(name)) return std::nullopt;
    // Only the registry's address is kept, so a registry built by the caller must outlive the
    // Filter.
    return Filter(std::string(name), &registry);
}

}  // namespace Platform::Imaging
