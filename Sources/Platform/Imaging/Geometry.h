#pragma once
// Geometry of image space: points, rectangles (finite or infinite), pixel rectangles and 2D affine
// transforms.
//
// Image space has its origin at the bottom left and y pointing up. Pixel (i, j) covers the unit square
// [i, i + 1] × [j, j + 1]; its centre is (i + 0.5, j + 0.5).

#include <cstdint>

namespace Platform::Imaging {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// An axis-aligned rectangle, origin at its minimum corner. An infinite rectangle stands for the
/// whole plane (constant colours, gradients, images clamped to their extent); along one axis it may be
/// infinite while finite along the other (an infinite image cropped to a strip).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// Half the span of an infinite rectangle; large enough for any picture, small enough that
    /// min/max arithmetic stays exact.
    static constexpr double infiniteHalfSpan = 1.0e300;

    static Rect infinite() {
        return {-infiniteHalfSpan, -infiniteHalfSpan, 2 * infiniteHalfSpan, 2 * infiniteHalfSpan};
    }
    static Rect empty() { return {}; }

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    /// No area (a zero or negative width or height).
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    /// Infinite along at least one axis.
    bool isInfinite() const { return width >= infiniteHalfSpan || height >= infiniteHalfSpan; }

    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    /// The common part; empty when the two do not overlap.
    Rect intersection(const Rect& other) const;
    /// The smallest rectangle holding both; an empty rectangle contributes nothing.
    Rect unionWith(const Rect& other) const;
    /// Grown by `dx` on the left and right and `dy` at the bottom and top (infinite stays infinite).
    Rect grownBy(double dx, double dy) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// A rectangle of whole pixels; what renders and pixel buffers work in.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    std::int64_t pixelCount() const { return isEmpty() ? 0 : std::int64_t{width} * height; }
    Rect rect() const { return {double(x), double(y), double(width), double(height)}; }
    PixelRect intersection(const PixelRect& other) const;
    PixelRect unionWith(const PixelRect& other) const;
    /// Grown by `dx` and `dy` on each side; the sums are taken in 64 bits and limited to ±2^29 pixels, so
    /// no reach can overflow them.
    PixelRect grownBy(int dx, int dy) const;

    /// The whole pixels that a rectangle touches (its outward rounding); an infinite rectangle is
    /// limited to ±2^29 pixels.
    static PixelRect enclosing(const Rect& rect);

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// A 2D affine transform in the row-vector convention: x′ = a·x + c·y + tx, y′ = b·x + d·y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    /// Counter-clockwise by `radians` about the origin (y up).
    static AffineTransform rotation(double radians);

    /// This transform followed by `next`: (p · this) · next.
    AffineTransform concatenating(const AffineTransform& next) const;
    /// `step` applied first, then this transform (what CGAffineTransformScale/Rotate/Translate do).
    AffineTransform prepending(const AffineTransform& step) const { return step.concatenating(*this); }
    double determinant() const { return a * d - b * c; }
    bool isInvertible() const;
    /// The inverse; the identity when not invertible.
    AffineTransform inverted() const;
    bool isIdentity() const { return *this == AffineTransform{}; }
    /// A pure translation by whole pixels.
    bool isIntegerTranslation() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The bounding box of the transformed rectangle (infinite stays infinite).
    Rect apply(const Rect& r) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace Platform::Imaging
