/*
 * Arithmetic on rectangles and affine transforms, used for image extents and pixel bounds. Rect
 * works in doubles and stands for infinity with huge finite numbers, so plain min and max still
 * apply; PixelRect works in ints, and enclosing leads from one to the other with every edge
 * limited. Unions leave empty rectangles out, so their origins cannot stretch a result.
 */
#include "Platform/Imaging/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Platform::Imaging {

namespace {

// Two edges at most 2^29 from zero are at most 2^30 apart, so a width taken between limited edges
// still fits a 32-bit int.
constexpr int kPixelLimit = 1 << 29;

// The clamp happens in double, before the cast, because converting an out-of-range double to int
// is undefined.
int clampToPixelLimit(double v) { return int(std::clamp(v, double(-kPixelLimit), double(kPixelLimit))); }

}  // namespace

Rect Rect::intersection(const Rect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that only touch count as empty: [0, 10] and [10, 20] give x0 = x1 = 10. Written
    // as negations, the tests also reject a NaN edge.
    if (!(x1 > x0) || !(y1 > y0)) return Rect::empty();
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
    // An empty rectangle can still have an origin, as (50, 50, 0, 0) does, and must not pull the
    // union towards it.
    if (other.isEmpty()) return isEmpty() ? Rect::empty() : *this;
    if (isEmpty()) return other;
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::grownBy(double dx, double dy) const {
    Rect r = *this;
    // Each axis is tested alone, since a rectangle may be infinite along one only. A negative
    // amount shrinks it and can leave a negative width, which isEmpty counts as empty.
    if (width < infiniteHalfSpan) {
        r.x -= dx;
        r.width += 2 * dx;
    }
    if (height < infiniteHalfSpan) {
        r.y -= dy;
        r.height += 2 * dy;
    }
    return r;
}

PixelRect PixelRect::grownBy(int dx, int dy) const {
    const auto limited = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -kPixelLimit, kPixelLimit)); };
    // Widening the first operand makes the whole sum 64-bit. The edges are limited rather than the
    // size, so a rectangle near the limit loses only the part beyond it.
    const int x0 = limited(std::int64_t{x} - dx);
    const int y0 = limited(std::int64_t{y} - dy);
    const int x1 = limited(std::int64_t{x} + width + dx);
    const int y1 = limited(std::int64_t{y} + height + dy);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::intersection(const PixelRect& other) const {
    const int x0 = std::max(x, other.x);
    const int y0 = std::max(y, other.y);
    const int x1 = std::min(maxX(), other.maxX());
    const int y1 = std::min(maxY(), other.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::unionWith(const PixelRect& other) const {
    if (other.isEmpty()) return isEmpty() ? PixelRect{} : *this;
    if (isEmpty()) return other;
    const int x0 = std::min(x, other.x);
    const int y0 = std::min(y, other.y);
    const int x1 = std::max(maxX(), other.maxX());
    const int y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::enclosing(const Rect& rect) {
    if (rect.isEmpty()) return {};
    // A tolerance keeps rectangles that are whole pixels up to rounding noise from gaining a pixel.
    constexpr double snap = 1e-9;
    // With the tolerance, a minX of 2.9999999999 gives 3 and a maxX of 7.0000000001 gives 7. Real
    // fractions still round outward: [2.5, 6.2] gives x = 2 and width 5.
    const int x0 = clampToPixelLimit(std::floor(rect.minX() + snap));
    const int y0 = clampToPixelLimit(std::floor(rect.minY() + snap));
    const int x1 = clampToPixelLimit(std::ceil(rect.maxX() - snap));
    const int y1 = clampToPixelLimit(std::ceil(rect.maxY() - snap));
    // A sliver on a pixel boundary, such as [5, 5.0000000001], collapses here. So does a rectangle
    // wholly beyond the limit, whose two edges clamp to the same value.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// The matrix product in row-vector order, so the order of the steps matters: scaling by 2 and then
// moving by 10 takes x = 1 to 12, while moving first takes it to 22.
AffineTransform AffineTransform::concatenating(const AffineTransform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

bool AffineTransform::isInvertible() const {
    const double det = determinant();
    // NaN compares unequal to 0, so the isfinite test is what rejects it.
    return std::isfinite(det) && det != 0;
}

AffineTransform AffineTransform::inverted() const {
    if (!isInvertible()) return {};
    const double det = determinant();
    const double ia = d / det;
    const double ib = -b / det;
    const double ic = -c / det;
    const double id = a / det;
    // The new translation is the old one passed through the inverted linear part and negated. For
    // a scale of 2 with tx = 10, ia is 0.5 and the new tx is -5, which takes 12 back to 1.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

bool AffineTransform::isIntegerTranslation() const {
    // The comparisons are exact, and the size limit keeps the casts to int in Image::transformed
    // within range.
    return a == 1 && b == 0 && c == 0 && d == 1 && tx == std::round(tx) && ty == std::round(ty) &&
           std::abs(tx) < kPixelLimit && std::abs(ty) < kPixelLimit;
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isEmpty()) return Rect::empty();
    // A rectangle infinite along just one axis also becomes the whole plane, because a rotation
    // may turn that axis in any direction.
    if (r.isInfinite()) return Rect::infinite();
    // Any corner can end up outermost. Turning (0, 0, 4, 2) by a quarter turn gives x from -2 to 0
    // and y from 0 to 4, so the old minimum corner no longer holds the minimum x.
    const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                              apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace Platform::Imaging
