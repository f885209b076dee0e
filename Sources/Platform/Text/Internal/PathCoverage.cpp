#include "Platform/Text/Internal/PathCoverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace Platform::Text::Internal {

namespace {

// FreeType's library object is not shared between threads: each thread that strokes has its own.
FT_Library threadLibrary() {
    struct Library {
        FT_Library library = nullptr;
        Library() {
            if (FT_Init_FreeType(&library) != 0) library = nullptr;
        }
        ~Library() {
            if (library) FT_Done_FreeType(library);
        }
    };
    thread_local const Library library;
    return library.library;
}

// Positions in 26.6 fixed point, y up (FreeType's raster counts rows from the bottom). Beyond this a coordinate
// could overflow the rasteriser's arithmetic; no title's outline reaches it.
constexpr double maxCoordinate = 1 << 20;

// One closed contour in 26.6 units, y up, and its bounding box.
struct Contour {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    FT_BBox box{};
};

bool boxesMeet(const FT_BBox& a, const FT_BBox& b) {
    return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

// The path's closed contours (open ones taken as closed), moved to the mask's pixels; false when a coordinate is out
// of range or a contour alone is longer than an outline holds.
bool toContours(const cairo_path_t& path, int left, int top, int height, std::vector<Contour>& contours) {
    Contour current;
    const auto endContour = [&] {
        if (current.points.size() >= 2) {  // a lone point strokes and fills nothing
            current.box = {current.points[0].x, current.points[0].y, current.points[0].x, current.points[0].y};
            for (const FT_Vector& p : current.points) {
                current.box.xMin = std::min(current.box.xMin, p.x);
                current.box.yMin = std::min(current.box.yMin, p.y);
                current.box.xMax = std::max(current.box.xMax, p.x);
                current.box.yMax = std::max(current.box.yMax, p.y);
            }
            contours.push_back(std::move(current));
        }
        current = {};
    };
    const auto append = [&](const cairo_path_data_t& at, char tag) {
        const double x = std::round((at.point.x - left) * 64), y = std::round((height - (at.point.y - top)) * 64);
        if (!(std::abs(x) < maxCoordinate * 64 && std::abs(y) < maxCoordinate * 64)) return false;
        current.points.push_back({FT_Pos(x), FT_Pos(y)});
        current.tags.push_back(tag);
        return current.points.size() <= SHRT_MAX / 4;  // stroked, a contour takes several times its points
    };
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t* data = &path.data[i];
        switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO:
            endContour();
            if (!append(data[1], FT_CURVE_TAG_ON)) return false;
            break;
        case CAIRO_PATH_LINE_TO:
            if (!append(data[1], FT_CURVE_TAG_ON)) return false;
            break;
        case CAIRO_PATH_CURVE_TO:
            if (!append(data[1], FT_CURVE_TAG_CUBIC) || !append(data[2], FT_CURVE_TAG_CUBIC) ||
                !append(data[3], FT_CURVE_TAG_ON))
                return false;
            break;
        case CAIRO_PATH_CLOSE_PATH: {
            // A contour that came back to its start ends a point early: the closing segment is FreeType's.
            const std::size_t n = current.points.size();
            if (n >= 3 && current.points[n - 1].x == current.points[0].x &&
                current.points[n - 1].y == current.points[0].y && current.tags[n - 1] == FT_CURVE_TAG_ON &&
                current.tags[n - 2] == FT_CURVE_TAG_ON) {
                current.points.pop_back();
                current.tags.pop_back();
            }
            endContour();
            break;
        }
        }
    }
    endContour();
    return true;
}

// std::round of `value` (halves away from zero) for |value| below 2^52, without a call to the maths library: the
// difference from its truncation is exact there.
FT_Pos roundedAwayFromZero(double value) {
    auto whole = std::int64_t(value);
    const double part = value - double(whole);
    if (part >= 0.5) ++whole;
    else if (part <= -0.5) --whole;
    return FT_Pos(whole);
}

struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contourEnds;
    FT_BBox box{};
};

// The contours gathered into FreeType outlines each spanning a few glyphs: the rasteriser keeps each row's cells in a
// list it searches, so one outline across a whole title costs far more than its glyphs a few at a time. A new outline
// starts only at a contour that does not meet the current one's box, so a glyph's holes stay with the contour around
// them (their winding together decides what is filled).
std::vector<Outline> toOutlines(std::vector<Contour>& contours) {
    constexpr std::size_t maxPoints = 4096;
    constexpr FT_Pos maxSpan = 16 * 64;  // 26.6 units: 16 pixels wide, about a glyph
    std::vector<Outline> outlines;
    for (Contour& contour : contours) {
        const bool startNew = outlines.empty() || ((outlines.back().points.size() + contour.points.size() > maxPoints ||
                                                    outlines.back().box.xMax - outlines.back().box.xMin > maxSpan) &&
                                                   !boxesMeet(outlines.back().box, contour.box));
        if (startNew) {
            outlines.emplace_back();
            outlines.back().box = contour.box;
        }
        Outline& out = outlines.back();
        if (out.points.size() + contour.points.size() > SHRT_MAX) return {};  // a title of one enormous glyph
        out.points.insert(out.points.end(), contour.points.begin(), contour.points.end());
        out.tags.insert(out.tags.end(), contour.tags.begin(), contour.tags.end());
        out.contourEnds.push_back(short(out.points.size() - 1));
        out.box = {std::min(out.box.xMin, contour.box.xMin), std::min(out.box.yMin, contour.box.yMin),
                   std::max(out.box.xMax, contour.box.xMax), std::max(out.box.yMax, contour.box.yMax)};
    }
    return outlines;
}

FT_Outline viewOf(Outline& in) {
    FT_Outline outline{};
    outline.n_points = short(in.points.size());
    outline.n_contours = short(in.contourEnds.size());
    outline.points = in.points.data();
    outline.tags = in.tags.data();
    outline.contours = in.contourEnds.data();
    outline.flags = FT_OUTLINE_NONE;  // nonzero winding
    return outline;
}

struct Target {
    std::uint8_t* mask;
    int height;
    std::ptrdiff_t bytesPerRow;
};

// Coverage laid over what the mask holds, as a layer painted over another.
void addSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& target = *static_cast<const Target*>(user);
    std::uint8_t* row = target.mask + std::ptrdiff_t(target.height - 1 - y) * target.bytesPerRow;
    for (int i = 0; i < count; ++i) {
        const unsigned coverage = spans[i].coverage;
        std::uint8_t* at = row + spans[i].x;
        // Full coverage over anything is full (most of a glyph's inside comes in such spans).
        if (coverage == 255) {
            std::memset(at, 255, spans[i].len);
            continue;
        }
        for (int x = 0; x < spans[i].len; ++x) at[x] = std::uint8_t(at[x] + (coverage * (255u - at[x]) + 127) / 255);
    }
}

struct StrokerDeleter {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};

// The path's outlines; nothing, and false, when FreeType cannot take it.
bool outlinesOf(const cairo_path_t& path, int left, int top, int height, std::vector<Outline>& outlines) {
    if (path.status != CAIRO_STATUS_SUCCESS) return false;
    std::vector<Contour> contours;
    if (!toContours(path, left, top, height, contours)) return false;
    outlines = toOutlines(contours);
    return !(outlines.empty() && !contours.empty());
}

void render(FT_Library library, FT_Outline& outline, Target& target, int width, int height) {
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = addSpans;
    params.user = &target;
    params.clip_box = {0, 0, width, height};
    FT_Outline_Render(library, &outline, &params);
}

}  // namespace

bool addFillCoverage(const cairo_path_t& path, std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow,
                     int left, int top) {
    FT_Library library = threadLibrary();
    std::vector<Outline> outlines;
    if (!library || !outlinesOf(path, left, top, height, outlines)) return false;
    Target target{mask, height, bytesPerRow};
    for (Outline& in : outlines) {
        FT_Outline outline = viewOf(in);
        render(library, outline, target, width, height);
    }
    return true;
}

// An outline FreeType's stroker made, with the memory it points into.
struct StrokedOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Outline outline{};
};

struct StrokedOutlines {
    std::vector<StrokedOutline> outlines;
};

namespace {

// Strokes every outline before anything is drawn, so a failure leaves nothing half drawn. Each keeps its own
// memory.
bool strokeEach(FT_Library library, std::vector<Outline>& outlines, double lineWidth,
                std::vector<StrokedOutline>& stroked) {
    FT_Stroker made = nullptr;
    if (FT_Stroker_New(library, &made) != 0) return false;
    const std::unique_ptr<FT_StrokerRec_, StrokerDeleter> stroker(made);
    FT_Stroker_Set(stroker.get(), FT_Fixed(std::lround(lineWidth / 2 * 64)), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    stroked.resize(outlines.size());
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        FT_Outline source = viewOf(outlines[k]);
        FT_Stroker_Rewind(stroker.get());
        if (FT_Stroker_ParseOutline(stroker.get(), &source, false) != 0) return false;
        FT_UInt points = 0, contours = 0;
        if (FT_Stroker_GetCounts(stroker.get(), &points, &contours) != 0) return false;
        if (points > SHRT_MAX || contours > SHRT_MAX) return false;
        StrokedOutline& out = stroked[k];
        out.points.resize(points);
        out.tags.resize(points);
        out.contours.resize(contours);
        out.outline.points = out.points.data();
        out.outline.tags = out.tags.data();
        out.outline.contours = out.contours.data();
        FT_Stroker_Export(stroker.get(), &out.outline);  // counts from 0, filling what GetCounts sized
        out.outline.flags = FT_OUTLINE_NONE;             // nonzero winding, as a stroke is filled
    }
    return true;
}

}  // namespace

bool addStrokeCoverage(const cairo_path_t& path, double lineWidth, std::uint8_t* mask, int width, int height,
                       std::ptrdiff_t bytesPerRow, int left, int top) {
    if (!(lineWidth > 0) || !(lineWidth < maxCoordinate)) return false;
    FT_Library library = threadLibrary();
    std::vector<Outline> outlines;
    if (!library || !outlinesOf(path, left, top, height, outlines)) return false;
    std::vector<StrokedOutline> stroked;
    if (!strokeEach(library, outlines, lineWidth, stroked)) return false;
    Target target{mask, height, bytesPerRow};
    for (StrokedOutline& out : stroked) render(library, out.outline, target, width, height);
    return true;
}

// Kept in the path's own coordinates with y negated (as outlinesOf takes a mask whose top is at y = 0 and height 0),
// in 26.6 units.
std::shared_ptr<const StrokedOutlines> strokeOutlines(const cairo_path_t& path, double lineWidth) {
    if (!(lineWidth > 0) || !(lineWidth < maxCoordinate)) return nullptr;
    FT_Library library = threadLibrary();
    std::vector<Outline> outlines;
    if (!library || !outlinesOf(path, 0, 0, 0, outlines)) return nullptr;
    auto stroked = std::make_shared<StrokedOutlines>();
    if (!strokeEach(library, outlines, lineWidth, stroked->outlines)) return nullptr;
    return stroked;
}

bool addStrokedCoverage(const StrokedOutlines& stroked, const cairo_matrix_t& toDevice, std::uint8_t* mask, int width,
                        int height, std::ptrdiff_t bytesPerRow, int left, int top) {
    FT_Library library = threadLibrary();
    if (!library) return false;
    // Kept point (x, y) in 26.6 is the path's (x / 64, −y / 64); into the mask's 26.6 units, y up from its bottom.
    cairo_matrix_t toMask;
    cairo_matrix_init(&toMask, 1.0 / 64, 0, 0, -1.0 / 64, 0, 0);
    cairo_matrix_multiply(&toMask, &toMask, &toDevice);
    cairo_matrix_t deviceToMask;
    cairo_matrix_init(&deviceToMask, 64, 0, 0, -64, -64.0 * left, 64.0 * (height + top));
    cairo_matrix_multiply(&toMask, &toMask, &deviceToMask);
    // Every outline is placed before anything is drawn, so a point out of range leaves the mask unchanged.
    std::vector<std::vector<FT_Vector>> placed(stroked.outlines.size());
    for (std::size_t k = 0; k < stroked.outlines.size(); ++k) {
        const StrokedOutline& out = stroked.outlines[k];
        placed[k].resize(out.points.size());
        for (std::size_t i = 0; i < out.points.size(); ++i) {
            const double x = double(out.points[i].x), y = double(out.points[i].y);
            // As cairo_matrix_transform_point computes it, without a call per point.
            const double deviceX = toMask.xx * x + toMask.xy * y + toMask.x0;
            const double deviceY = toMask.yx * x + toMask.yy * y + toMask.y0;
            // Rounded, inside ±maxCoordinate (a NaN is not).
            constexpr double limit = maxCoordinate * 64 - 0.5;
            if (!(std::abs(deviceX) < limit && std::abs(deviceY) < limit)) return false;
            placed[k][i] = {roundedAwayFromZero(deviceX), roundedAwayFromZero(deviceY)};
        }
    }
    Target target{mask, height, bytesPerRow};
    for (std::size_t k = 0; k < stroked.outlines.size(); ++k) {
        FT_Outline outline = stroked.outlines[k].outline;
        outline.points = placed[k].data();
        render(library, outline, target, width, height);
    }
    return true;
}

}  // namespace Platform::Text::Internal
