#include "Platform/Text/Internal/StrokeCoverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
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

struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contourEnds;
};

bool appendPoint(Outline& outline, double x, double y, double height, char tag) {
    const double fx = std::round(x * 64), fy = std::round((height - y) * 64);
    if (!(std::abs(fx) < maxCoordinate * 64 && std::abs(fy) < maxCoordinate * 64)) return false;
    outline.points.push_back({FT_Pos(fx), FT_Pos(fy)});
    outline.tags.push_back(tag);
    return true;
}

// The path's contours, moved to the mask's pixels, as FreeType outlines each spanning a few glyphs at most: the
// rasteriser keeps each row's cells in a list it searches, so an outline across a whole title costs far more than
// its glyphs one by one. A contour is never split. False when a coordinate is out of range or a contour alone is
// longer than an outline holds.
bool toOutlines(const cairo_path_t& path, int left, int top, int height, std::vector<Outline>& outlines) {
    constexpr std::size_t maxPoints = 4096;  // stroked, a contour takes several times its points
    constexpr FT_Pos maxSpan = 64 * 64;      // 26.6 units: 64 pixels wide
    Outline current;
    std::size_t contourStart = 0;
    FT_Pos minX = 0, maxX = 0;  // the outline's horizontal extent so far
    const auto endContour = [&] {
        const std::size_t count = current.points.size() - contourStart;
        if (count == 0) return;
        if (count < 2) {  // a lone point strokes nothing
            current.points.resize(contourStart);
            current.tags.resize(contourStart);
            return;
        }
        current.contourEnds.push_back(short(current.points.size() - 1));
        contourStart = current.points.size();
    };
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t& data = path.data[i];
        const auto point = [&](int k, char tag) {
            return appendPoint(current, path.data[i + k].point.x - left, path.data[i + k].point.y - top, height, tag);
        };
        switch (data.header.type) {
        case CAIRO_PATH_MOVE_TO:
            endContour();
            if (current.points.size() > maxPoints || (!current.points.empty() && maxX - minX > maxSpan)) {
                outlines.push_back(std::move(current));
                current = {};
                contourStart = 0;
            }
            if (!point(1, FT_CURVE_TAG_ON)) return false;
            if (current.points.size() == 1) minX = maxX = current.points[0].x;
            break;
        case CAIRO_PATH_LINE_TO:
            if (!point(1, FT_CURVE_TAG_ON)) return false;
            break;
        case CAIRO_PATH_CURVE_TO:
            if (!point(1, FT_CURVE_TAG_CUBIC) || !point(2, FT_CURVE_TAG_CUBIC) || !point(3, FT_CURVE_TAG_ON))
                return false;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            // A contour that came back to its start ends a point early: the closing segment is FreeType's.
            if (current.points.size() - contourStart >= 2 &&
                current.points.back().x == current.points[contourStart].x &&
                current.points.back().y == current.points[contourStart].y && current.tags.back() == FT_CURVE_TAG_ON &&
                current.tags[current.tags.size() - 2] == FT_CURVE_TAG_ON) {
                current.points.pop_back();
                current.tags.pop_back();
            }
            endContour();
            break;
        }
        if (current.points.size() - contourStart > SHRT_MAX / 4) return false;
        for (std::size_t k = current.points.size() - std::size_t(data.header.length > 1 ? data.header.length - 1 : 0);
             k < current.points.size(); ++k) {
            minX = std::min(minX, current.points[k].x);
            maxX = std::max(maxX, current.points[k].x);
        }
    }
    endContour();
    if (!current.points.empty()) outlines.push_back(std::move(current));
    return true;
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
        for (int x = 0; x < spans[i].len; ++x) at[x] = std::uint8_t(at[x] + (coverage * (255u - at[x]) + 127) / 255);
    }
}

struct StrokerDeleter {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};

}  // namespace

bool addStrokeCoverage(const cairo_path_t& path, double lineWidth, std::uint8_t* mask, int width, int height,
                       std::ptrdiff_t bytesPerRow, int left, int top) {
    if (path.status != CAIRO_STATUS_SUCCESS || !(lineWidth > 0) || !(lineWidth < maxCoordinate)) return false;
    FT_Library library = threadLibrary();
    if (!library) return false;
    std::vector<Outline> outlines;
    if (!toOutlines(path, left, top, height, outlines)) return false;

    FT_Stroker made = nullptr;
    if (FT_Stroker_New(library, &made) != 0) return false;
    const std::unique_ptr<FT_StrokerRec_, StrokerDeleter> stroker(made);
    FT_Stroker_Set(stroker.get(), FT_Fixed(std::lround(lineWidth / 2 * 64)), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);

    // Every outline is stroked before anything is drawn, so a failure leaves the mask as it was.
    struct Stroked {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> contours;
        FT_Outline outline{};
    };
    std::vector<Stroked> stroked(outlines.size());
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        Outline& in = outlines[k];
        FT_Outline source{};
        source.n_points = short(in.points.size());
        source.n_contours = short(in.contourEnds.size());
        source.points = in.points.data();
        source.tags = in.tags.data();
        source.contours = in.contourEnds.data();
        FT_Stroker_Rewind(stroker.get());
        if (FT_Stroker_ParseOutline(stroker.get(), &source, false) != 0) return false;
        FT_UInt points = 0, contours = 0;
        if (FT_Stroker_GetCounts(stroker.get(), &points, &contours) != 0) return false;
        if (points > SHRT_MAX || contours > SHRT_MAX) return false;
        Stroked& out = stroked[k];
        out.points.resize(points);
        out.tags.resize(points);
        out.contours.resize(contours);
        out.outline.points = out.points.data();
        out.outline.tags = out.tags.data();
        out.outline.contours = out.contours.data();
        FT_Stroker_Export(stroker.get(), &out.outline);  // counts from 0, filling what GetCounts sized
        out.outline.flags = FT_OUTLINE_NONE;             // nonzero winding, as a stroke is filled
    }

    Target target{mask, height, bytesPerRow};
    for (Stroked& out : stroked) {
        FT_Raster_Params params{};
        params.source = &out.outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = addSpans;
        params.user = &target;
        params.clip_box = {0, 0, width, height};
        FT_Outline_Render(library, &out.outline, &params);
    }
    return true;
}

}  // namespace Platform::Text::Internal
