#pragma once
// Colour and vector values handed to filters.
//
// A `Color` is written the way a user picks it: sRGB-encoded components with straight (not
// premultiplied) alpha, components allowed outside [0, 1] (extended sRGB). Filters convert it to the
// linear premultiplied working space (see ColorSpace.h) when they use it. A `Vector` is a list of one to
// four numbers (points, colour-matrix rows, clamp bounds, polynomial coefficients).

#include <array>
#include <cstddef>

namespace Platform::Imaging {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }

    friend bool operator==(const Color&, const Color&) = default;
};

/// A colour in the working space: linear light, BT.709 primaries, premultiplied alpha.
struct WorkingColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    friend bool operator==(const WorkingColor&, const WorkingColor&) = default;
};

/// `color` converted to the working space (sRGB transfer removed, alpha premultiplied).
WorkingColor toWorkingColor(const Color& color);

struct Vector {
    std::array<double, 4> values{};
    std::size_t count = 0;

    Vector() = default;
    Vector(double x, double y) : values{x, y, 0, 0}, count(2) {}
    Vector(double x, double y, double z) : values{x, y, z, 0}, count(3) {}
    Vector(double x, double y, double z, double w) : values{x, y, z, w}, count(4) {}

    double x() const { return values[0]; }
    double y() const { return values[1]; }
    double z() const { return values[2]; }
    double w() const { return values[3]; }
    /// Component `i`, or `fallback` when the vector has fewer components.
    double at(std::size_t i, double fallback = 0) const { return i < count ? values[i] : fallback; }

    friend bool operator==(const Vector&, const Vector&) = default;
};

}  // namespace Platform::Imaging
