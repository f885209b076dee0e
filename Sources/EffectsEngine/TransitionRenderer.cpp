#include "EffectsEngine/TransitionRenderer.h"

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

#include <cmath>

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace FilterName = Platform::Imaging::FilterName;
namespace InputKey = Platform::Imaging::InputKey;
using Imaging::FilterInputs;
using Imaging::FilterRegistry;
using Imaging::Image;
using Imaging::Point;
using Imaging::Rect;

namespace {

/// Stops of exposure change at the midpoint of a dip.
constexpr double dipStops = 10;

/// White everywhere: the wipe's mask when no gradient can be made. Made once, on first use.
const Image& sharedWhiteImage() {
    static const Image white = Image::constantColor(Imaging::Color::white());
    return white;
}

/// p ≤ 0 (and NaN) gives 0, p > 1 gives 1.
double clampedProgress(double progress) {
    if (!(progress > 0)) return 0;
    return progress > 1 ? 1 : progress;
}

const Image& hardCut(const Image& from, const Image& to, double progress) { return progress < 0.5 ? from : to; }

Rect unionExtent(const Image& from, const Image& to) { return from.extent().unionWith(to.extent()); }

Image exposureAdjusted(const FilterRegistry& registry, const Image& image, double ev) {
    const FilterInputs inputs{{std::string(InputKey::image), image}, {std::string(InputKey::ev), ev}};
    return registry.outputImage(FilterName::exposureAdjust, inputs).value_or(image);
}

Image crossDissolve(const FilterRegistry& registry, const Image& from, const Image& to, double p) {
    const FilterInputs inputs{{std::string(InputKey::image), from},
                              {std::string(InputKey::targetImage), to},
                              {std::string(InputKey::time), p}};
    if (auto output = registry.outputImage(FilterName::dissolveTransition, inputs)) return *output;
    return hardCut(from, to, p);
}

Image dip(const FilterRegistry& registry, const Image& from, const Image& to, double p, double stopsAtMidpoint) {
    const double ev = p < 0.5 ? 2 * p * stopsAtMidpoint : (1 - 2 * (p - 0.5)) * stopsAtMidpoint;
    return exposureAdjusted(registry, hardCut(from, to, p), ev);
}

/// White where B shows: a gradient across `rect`, white at the edge B enters from, brightened by an exposure
/// that runs from −10 stops (almost black everywhere) at p = 0 to +10 stops (almost white) at p = 1.
Image wipeMask(const FilterRegistry& registry, const Rect& rect, TransitionDirection direction, double p) {
    Point point0, point1;
    switch (direction) {
    case TransitionDirection::left:
        point0 = {rect.maxX(), 0}, point1 = {rect.minX(), 0};
        break;
    case TransitionDirection::right:
        point0 = {rect.minX(), 0}, point1 = {rect.maxX(), 0};
        break;
    case TransitionDirection::up:
        point0 = {0, rect.minY()}, point1 = {0, rect.maxY()};
        break;
    case TransitionDirection::down:
        point0 = {0, rect.maxY()}, point1 = {0, rect.minY()};
        break;
    }
    const FilterInputs inputs{{std::string(InputKey::point0), Imaging::Vector(point0.x, point0.y)},
                              {std::string(InputKey::point1), Imaging::Vector(point1.x, point1.y)},
                              {std::string(InputKey::color0), Imaging::Color::white()},
                              {std::string(InputKey::color1), Imaging::Color::black()}};
    const auto gradient = registry.outputImage(FilterName::linearGradient, inputs);
    if (!gradient) return sharedWhiteImage().cropped(rect);
    return exposureAdjusted(registry, *gradient, (p - 0.5) * 20).cropped(rect);
}

Image wipe(const FilterRegistry& registry, const Image& from, const Image& to, TransitionDirection direction,
           double p) {
    const Image mask = wipeMask(registry, unionExtent(from, to), direction, p);
    const FilterInputs inputs{{std::string(InputKey::image), to},
                              {std::string(InputKey::backgroundImage), from},
                              {std::string(InputKey::maskImage), mask}};
    if (auto output = registry.outputImage(FilterName::blendWithMask, inputs)) return *output;
    return hardCut(from, to, p);
}

struct Offset {
    double dx = 0;
    double dy = 0;
};

/// How far B is moved at progress p: it starts one full width (or height) away on the side it enters from
/// and arrives at its place at p = 1. A push moves A by the opposite amount, A's exit.
Offset incomingOffset(TransitionDirection direction, double width, double height, double p) {
    const double q = 1 - p;
    switch (direction) {
    case TransitionDirection::left:
        return {width * q, 0};
    case TransitionDirection::right:
        return {-width * q, 0};
    case TransitionDirection::up:
        return {0, -height * q};
    case TransitionDirection::down:
        return {0, height * q};
    }
    return {};
}

Offset outgoingOffset(TransitionDirection direction, double width, double height, double p) {
    switch (direction) {
    case TransitionDirection::left:
        return {-width * p, 0};
    case TransitionDirection::right:
        return {width * p, 0};
    case TransitionDirection::up:
        return {0, height * p};
    case TransitionDirection::down:
        return {0, -height * p};
    }
    return {};
}

/// B moved in over A, cropped to the union of their extents; A moves out too when `pushesOutgoing`.
Image moveIn(const Image& from, const Image& to, TransitionDirection direction, double p, bool pushesOutgoing) {
    const Rect rect = unionExtent(from, to);
    const Offset b = incomingOffset(direction, rect.width, rect.height, p);
    Image outgoing = from;
    if (pushesOutgoing) {
        const Offset a = outgoingOffset(direction, rect.width, rect.height, p);
        outgoing = from.translated(a.dx, a.dy);
    }
    return to.translated(b.dx, b.dy).compositedOver(outgoing).cropped(rect);
}

}  // namespace

TransitionRenderer::TransitionRenderer() : registry_(&FilterRegistry::shared()) {}

TransitionRenderer::TransitionRenderer(const FilterRegistry& registry) : registry_(&registry) {}

Image TransitionRenderer::render(const Image& from, const Image& to, const TransitionType& type,
                                 double progress) const {
    const double p = clampedProgress(progress);
    using Kind = TransitionType::Kind;
    switch (type.kind()) {
    case Kind::crossDissolve:
        return crossDissolve(*registry_, from, to, p);
    case Kind::dipToBlack:
        return dip(*registry_, from, to, p, -dipStops);
    case Kind::dipToWhite:
        return dip(*registry_, from, to, p, +dipStops);
    case Kind::wipe:
        return wipe(*registry_, from, to, *type.direction(), p);
    case Kind::push:
        return moveIn(from, to, *type.direction(), p, true);
    case Kind::slide:
        return moveIn(from, to, *type.direction(), p, false);
    }
    return from;
}

}  // namespace EffectsEngine
