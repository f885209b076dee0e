#include "RenderEngine/Scopes/ScopeKernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Imaging/WorkerGroup.h"

namespace RenderEngine::ScopeKernels {

namespace {

using Platform::Imaging::WorkerGroup;
using Counters = std::vector<std::uint32_t>;

struct Color {
    float r, g, b, a;
};

const std::uint8_t* rowAt(const BgraView& in, int y) { return in.data + static_cast<std::ptrdiff_t>(y) * in.stride; }

// Counting runs over bands of rows, at most one band per worker thread: each band counts into zeroed
// counters of its own (nothing shared while counting, no atomics), and the bands' counters are summed at
// the end. `countRows(y0, y1, counters)` counts rows [y0, y1).
template <class CountRows>
Counters countInBands(const BgraView& in, std::size_t size, const WorkerGroup& workers, CountRows&& countRows) {
    Counters total;
    std::mutex merge;
    const int bands = std::max(1, workers.concurrency());
    const int grain = std::max(16, (in.height + bands - 1) / bands);
    workers.forRanges(in.height, grain, [&](int y0, int y1) {
        // Each worker thread keeps its band counters from frame to frame: fresh megabytes every frame would
        // cost more in zeroing and page faults than the counting itself.
        thread_local Counters local;
        local.assign(size, 0);
        countRows(y0, y1, local.data());
        std::lock_guard lock(merge);
        if (total.empty()) {
            total = local;
        } else {
            for (std::size_t i = 0; i < size; ++i) total[i] += local[i];
        }
    });
    if (total.empty()) total.assign(size, 0);
    return total;
}

// The luma bins of one row, in a loop of its own that the compiler vectorises (the header's lumaBin on
// unsigned values, which divide faster).
void lumaRow(const std::uint8_t* p, int width, std::uint8_t* luma) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t b = p[4 * x], g = p[4 * x + 1], r = p[4 * x + 2];
        luma[x] = static_cast<std::uint8_t>((2126u * r + 7152u * g + 722u * b + 5u) / 10000u);
    }
}

// The column of each input x: ⌊x · columns ÷ width⌋, taken once per frame.
std::vector<std::uint32_t> columnsOf(int width, int columns) {
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(std::max(width, 0)));
    for (int x = 0; x < width; ++x)
        shown[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * columns / width);
    return shown;
}

// Per-column counters are counted bin-major (bin × columns + column): neighbouring pixels of similar value
// then fall on the same cache lines, where the column-major layout of the results would scatter them over
// the whole table each row. The bands' sums are turned around once at the end.
Counters columnMajor(const std::uint32_t* binMajor, int columns) {
    const auto count = static_cast<std::size_t>(columns);
    Counters out(count * 256);
    // In tiles of 16 × 16 counters (a cache line of each), so that neither side strides over the table.
    constexpr std::size_t tile = 16;
    for (std::size_t bin0 = 0; bin0 < 256; bin0 += tile)
        for (std::size_t column0 = 0; column0 < count; column0 += tile) {
            const std::size_t columnEnd = std::min(column0 + tile, count);
            for (std::size_t bin = bin0; bin < bin0 + tile; ++bin)
                for (std::size_t column = column0; column < columnEnd; ++column)
                    out[column * 256 + bin] = binMajor[bin * count + column];
        }
    return out;
}

// The vectorscope cell of a pixel, as vectorscopePosition places it, with the numerators summed from
// per-channel tables. Both numerators lie in [0, scale] for 8-bit values, so the quotient is never negative.
class VectorscopeGrid {
public:
    explicit VectorscopeGrid(int size) : size_(size) {
        for (std::int32_t v = 0; v < 256; ++v) {
            cbR_[v] = -1146 * v + scale / 2;
            cbG_[v] = -3854 * v;
            cbB_[v] = 5000 * v;
            crR_[v] = scale / 2 - 5000 * v;
            crG_[v] = 4542 * v;
            crB_[v] = 458 * v;
        }
    }
    std::uint32_t cell(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return place(crR_[r] + crG_[g] + crB_[b]) * static_cast<std::uint32_t>(size_) +
               place(cbR_[r] + cbG_[g] + cbB_[b]);
    }

private:
    static constexpr std::int32_t scale = 2550000;
    std::uint32_t place(std::int32_t numerator) const {
        const std::int64_t cell = static_cast<std::int64_t>(numerator) * size_ / scale;
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(cell, 0, size_ - 1));
    }
    std::int64_t size_;
    std::array<std::int32_t, 256> cbR_, cbG_, cbB_, crR_, crG_, crB_;
};

// The sum over columns of counters laid out column × 256 + bin.
std::array<std::uint32_t, 256> sumOfColumns(const Counters& counts) {
    std::array<std::uint32_t, 256> sum{};
    for (std::size_t i = 0; i < counts.size(); ++i) sum[i % 256] += counts[i];
    return sum;
}

}  // namespace

Histograms accumulateHistograms(const BgraView& in, const WorkerGroup& workers) {
    // Counters: luma, red, green, blue, 256 each.
    const auto counts = countInBands(in, 4 * 256, workers, [&](int y0, int y1, std::uint32_t* c) {
        std::vector<std::uint8_t> luma(static_cast<std::size_t>(in.width));
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = rowAt(in, y);
            lumaRow(p, in.width, luma.data());
            for (int x = 0; x < in.width; ++x, p += 4) {
                ++c[luma[static_cast<std::size_t>(x)]];
                ++c[256 + p[2]];
                ++c[512 + p[1]];
                ++c[768 + p[0]];
            }
        }
    });
    Histograms histograms;
    std::copy_n(counts.begin(), 256, histograms.luma.begin());
    std::copy_n(counts.begin() + 256, 256, histograms.red.begin());
    std::copy_n(counts.begin() + 512, 256, histograms.green.begin());
    std::copy_n(counts.begin() + 768, 256, histograms.blue.begin());
    return histograms;
}

std::vector<std::uint32_t> accumulateWaveform(const BgraView& in, int columns, const WorkerGroup& workers) {
    const auto shown = columnsOf(in.width, columns);
    const auto stride = static_cast<std::uint32_t>(columns);
    const auto counts =
        countInBands(in, static_cast<std::size_t>(stride) * 256, workers, [&](int y0, int y1, std::uint32_t* c) {
            std::vector<std::uint8_t> luma(shown.size());
            for (int y = y0; y < y1; ++y) {
                lumaRow(rowAt(in, y), in.width, luma.data());
                for (std::size_t x = 0; x < luma.size(); ++x) ++c[luma[x] * stride + shown[x]];
            }
        });
    return columnMajor(counts.data(), columns);
}

std::array<std::vector<std::uint32_t>, 3> accumulateParade(const BgraView& in, int columns,
                                                           const WorkerGroup& workers) {
    const auto shown = columnsOf(in.width, columns);
    const auto stride = static_cast<std::uint32_t>(columns);
    const std::size_t plane = static_cast<std::size_t>(columns) * 256;
    const auto counts = countInBands(in, 3 * plane, workers, [&](int y0, int y1, std::uint32_t* c) {
        std::uint32_t *red = c, *green = c + plane, *blue = c + 2 * plane;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = rowAt(in, y);
            for (std::size_t x = 0; x < shown.size(); ++x, p += 4) {
                ++red[p[2] * stride + shown[x]];
                ++green[p[1] * stride + shown[x]];
                ++blue[p[0] * stride + shown[x]];
            }
        }
    });
    return {columnMajor(counts.data(), columns), columnMajor(counts.data() + plane, columns),
            columnMajor(counts.data() + 2 * plane, columns)};
}

std::vector<std::uint32_t> accumulateVectorscope(const BgraView& in, int size, const WorkerGroup& workers) {
    const VectorscopeGrid grid(size);
    const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    return countInBands(in, cells, workers, [&](int y0, int y1, std::uint32_t* c) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = rowAt(in, y);
            for (int x = 0; x < in.width; ++x, p += 4) ++c[grid.cell(p[2], p[1], p[0])];
        }
    });
}

AllCounts accumulateAll(const BgraView& in, int waveformColumns, int paradeColumns, int vectorscopeSize,
                        const WorkerGroup& workers) {
    const auto waveColumns = columnsOf(in.width, waveformColumns);
    const auto paradeColumnOf = columnsOf(in.width, paradeColumns);
    const auto waveStride = static_cast<std::uint32_t>(waveformColumns);
    const auto paradeStride = static_cast<std::uint32_t>(paradeColumns);
    const VectorscopeGrid grid(vectorscopeSize);
    const std::size_t wave = static_cast<std::size_t>(waveformColumns) * 256;
    const std::size_t plane = static_cast<std::size_t>(paradeColumns) * 256;
    const std::size_t cells = static_cast<std::size_t>(vectorscopeSize) * static_cast<std::size_t>(vectorscopeSize);
    // Counters: the waveform, the parade's red, green and blue planes, the vectorscope grid.
    const auto counts = countInBands(in, wave + 3 * plane + cells, workers, [&](int y0, int y1, std::uint32_t* c) {
        std::uint32_t *red = c + wave, *green = red + plane, *blue = green + plane, *scope = blue + plane;
        std::vector<std::uint8_t> luma(static_cast<std::size_t>(in.width));
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = rowAt(in, y);
            lumaRow(p, in.width, luma.data());
            for (std::size_t x = 0; x < luma.size(); ++x, p += 4) {
                const std::uint32_t column = paradeColumnOf[x];
                ++c[luma[x] * waveStride + waveColumns[x]];
                ++red[p[2] * paradeStride + column];
                ++green[p[1] * paradeStride + column];
                ++blue[p[0] * paradeStride + column];
                ++scope[grid.cell(p[2], p[1], p[0])];
            }
        }
    });
    AllCounts all;
    all.waveform = columnMajor(counts.data(), waveformColumns);
    for (std::size_t i = 0; i < 3; ++i) all.parade[i] = columnMajor(counts.data() + wave + i * plane, paradeColumns);
    all.vectorscope.assign(counts.begin() + static_cast<std::ptrdiff_t>(wave + 3 * plane), counts.end());
    // Every pixel lies in one waveform column and one parade column: the histograms are the columns' sums.
    all.histograms.luma = sumOfColumns(all.waveform);
    all.histograms.red = sumOfColumns(all.parade[0]);
    all.histograms.green = sumOfColumns(all.parade[1]);
    all.histograms.blue = sumOfColumns(all.parade[2]);
    return all;
}

namespace {

// value in [0, 1] to 0 … 255, rounded to nearest (no library call: this runs for every drawn pixel).
std::uint8_t byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); }

using Shade = std::array<std::uint8_t, 4>;  // B, G, R, A

Shade shade(const Color& c) { return {byte(c.b), byte(c.g), byte(c.r), byte(c.a)}; }

void put(std::vector<std::uint8_t>& pixels, std::size_t index, const Shade& s) {
    std::copy(s.begin(), s.end(), pixels.begin() + static_cast<std::ptrdiff_t>(index * 4));
}

std::uint32_t largest(const std::vector<std::uint32_t>& counts) {
    const auto it = std::max_element(counts.begin(), counts.end());
    return it == counts.end() ? 1 : std::max<std::uint32_t>(*it, 1);
}

// log2(count + 1) ÷ log2(maxCount + 1) × brightness, within [0, 1].
class Intensity {
public:
    Intensity(std::uint32_t maxCount, float brightness)
        : scale_(brightness / std::log2(static_cast<float>(maxCount) + 1)) {}
    float operator()(std::uint32_t count) const {
        return std::clamp(std::log2(static_cast<float>(count) + 1) * scale_, 0.0f, 1.0f);
    }

private:
    float scale_;
};

// For each output x, ⌊x · columns ÷ width⌋ (the column it shows).
std::vector<std::size_t> shownColumns(int width, int columns) {
    std::vector<std::size_t> shown(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        shown[static_cast<std::size_t>(x)] = static_cast<std::size_t>(static_cast<std::int64_t>(x) * columns / width);
    return shown;
}

// The bin a picture row shows: bottom row bin 0, top row bin 255.
std::size_t shownBin(int y, int height) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(height - 1 - y) * 256 / height);
}

Picture blank(int width, int height) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
}

}  // namespace

Picture drawHistograms(const Histograms& counts, int width, int height, float brightness, const WorkerGroup& workers) {
    Picture out = blank(width, height);
    std::uint32_t maxCount = 1;
    for (const auto* h : {&counts.red, &counts.green, &counts.blue, &counts.luma})
        maxCount = std::max(maxCount, *std::max_element(h->begin(), h->end()));
    const float max = static_cast<float>(maxCount);
    // The shade of each combination of traces at a place (bit 0 luma, 1 red, 2 green, 3 blue).
    std::array<Shade, 16> shades;
    for (unsigned mask = 0; mask < 16; ++mask) {
        Color c{0.05f, 0.05f, 0.05f, 1};
        if (mask & 1) c = {0.6f, 0.6f, 0.6f, 1};
        if (mask & 2) c.r = std::max(c.r, 0.85f);
        if (mask & 4) c.g = std::max(c.g, 0.85f);
        if (mask & 8) c.b = std::max(c.b, 0.85f);
        shades[mask] = shade(c);
    }
    // Each trace's height in each output column.
    std::vector<std::array<float, 4>> heights(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const auto bin = static_cast<std::size_t>(static_cast<std::int64_t>(x) * 256 / width);
        heights[static_cast<std::size_t>(x)] = {counts.luma[bin] / max * brightness, counts.red[bin] / max * brightness,
                                                counts.green[bin] / max * brightness,
                                                counts.blue[bin] / max * brightness};
    }
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float level = 1.0f - static_cast<float>(y) / static_cast<float>(height);
            for (int x = 0; x < width; ++x) {
                const auto& h = heights[static_cast<std::size_t>(x)];
                const unsigned mask = (level <= h[0] ? 1u : 0u) | (level <= h[1] ? 2u : 0u) |
                                      (level <= h[2] ? 4u : 0u) | (level <= h[3] ? 8u : 0u);
                put(out.pixels, static_cast<std::size_t>(y) * width + x, shades[mask]);
            }
        }
    });
    return out;
}

Picture drawWaveform(const std::vector<std::uint32_t>& counts, int columns, int width, int height, float brightness,
                     const WorkerGroup& workers) {
    Picture out = blank(width, height);
    const Intensity intensity(largest(counts), brightness);
    const auto shown = shownColumns(width, columns);
    const Shade ground = shade({0.02f, 0.02f, 0.02f, 1});
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t bin = shownBin(y, height);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t count = counts[shown[static_cast<std::size_t>(x)] * 256 + bin];
                const float i = count > 0 ? intensity(count) : 0;
                put(out.pixels, static_cast<std::size_t>(y) * width + x,
                    count > 0 ? shade({0.3f * i, i, 0.3f * i, 1}) : ground);
            }
        }
    });
    return out;
}

Picture drawParade(const std::array<std::vector<std::uint32_t>, 3>& counts, int columns, int width, int height,
                   float brightness, const WorkerGroup& workers) {
    Picture out = blank(width, height);
    const Intensity intensity(std::max({largest(counts[0]), largest(counts[1]), largest(counts[2])}), brightness);
    static constexpr Color tints[3] = {{1.0f, 0.2f, 0.2f, 1}, {0.2f, 1.0f, 0.2f, 1}, {0.2f, 0.2f, 1.0f, 1}};
    const int third = width / 3;
    // Each output x's channel and the counter of its column.
    std::vector<std::pair<int, std::size_t>> places(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int channel = std::min(x / third, 2);
        const int local = x - channel * third;
        places[static_cast<std::size_t>(x)] = {
            channel, static_cast<std::size_t>(
                         std::min<std::int64_t>(static_cast<std::int64_t>(local) * columns / third, columns - 1)) *
                         256};
    }
    const Shade ground = shade({0.02f, 0.02f, 0.02f, 1}), separator = shade({0.15f, 0.15f, 0.15f, 1});
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t bin = shownBin(y, height);
            for (int x = 0; x < width; ++x) {
                const auto [channel, column] = places[static_cast<std::size_t>(x)];
                const std::uint32_t count = counts[static_cast<std::size_t>(channel)][column + bin];
                Shade s = ground;
                if (count > 0) {
                    const float i = intensity(count);
                    const Color& t = tints[channel];
                    s = shade({t.r * i, t.g * i, t.b * i, t.a * i});
                } else if (x == third || x == 2 * third) {
                    s = separator;
                }
                put(out.pixels, static_cast<std::size_t>(y) * width + x, s);
            }
        }
    });
    return out;
}

Picture drawVectorscope(const std::vector<std::uint32_t>& counts, int size, int width, int height, float brightness,
                        bool graticule, bool skinToneLine, const WorkerGroup& workers) {
    Picture out = blank(width, height);
    const Intensity intensity(largest(counts), brightness);
    const float cx = width / 2.0f, cy = height / 2.0f;
    const float radius = std::min(width, height) / 2.0f;
    // The ring of the graticule is the band within 1.5 of the edge; squared distances spare the roots.
    const float outside = radius * radius, ring = std::max(0.0f, radius - 1.5f) * std::max(0.0f, radius - 1.5f);
    const Shade black = shade({0, 0, 0, 1}), ground = shade({0.02f, 0.02f, 0.02f, 1});
    const Shade edge = shade({0.3f, 0.3f, 0.3f, 1}), axis = shade({0.12f, 0.12f, 0.12f, 1});
    const Shade skin = shade({0.35f, 0.25f, 0.15f, 1});
    const auto gridX = shownColumns(width, size);
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float fy = static_cast<float>(y), dy = fy - cy;
            const auto gy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * size / height);
            for (int x = 0; x < width; ++x) {
                const float fx = static_cast<float>(x), dx = fx - cx;
                const float d2 = dx * dx + dy * dy;
                Shade s = ground;
                if (d2 > outside) {
                    s = black;
                } else if (graticule && d2 > ring) {
                    s = edge;
                } else if (graticule && (std::abs(dx) < 0.5f || std::abs(dy) < 0.5f)) {
                    s = axis;
                } else if (skinToneLine && graticule && std::abs(std::atan2(-dy, dx) - 2.147f) < 0.015f) {
                    s = skin;
                } else {
                    const std::uint32_t count =
                        counts[gy * static_cast<std::size_t>(size) + gridX[static_cast<std::size_t>(x)]];
                    if (count > 0) {
                        const float i = intensity(count);
                        const float cb = fx / width - 0.5f, cr = 0.5f - fy / height;
                        s = shade({std::clamp(0.5f + 1.402f * cr, 0.0f, 1.0f) * i,
                                   std::clamp(0.5f - 0.344f * cb - 0.714f * cr, 0.0f, 1.0f) * i,
                                   std::clamp(0.5f + 1.772f * cb, 0.0f, 1.0f) * i, 1});
                    }
                }
                put(out.pixels, static_cast<std::size_t>(y) * width + x, s);
            }
        }
    });
    return out;
}

}  // namespace RenderEngine::ScopeKernels
