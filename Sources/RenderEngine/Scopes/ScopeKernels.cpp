#include "RenderEngine/Scopes/ScopeKernels.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/WorkerGroup.h"
#include "RenderEngine/Scopes/ScopePixelIndices.h"

namespace RenderEngine::ScopeKernels {

namespace {

using Platform::Imaging::WorkerGroup;
using Counters = std::vector<std::uint32_t>;

struct Color {
    float r, g, b, a;
};

const std::uint8_t* rowAt(const BgraView& in, int y) { return in.data + static_cast<std::ptrdiff_t>(y) * in.stride; }

// The first counter of each input x's column in a layout of 256 counters per column, the column of x being
// ⌊x · columns ÷ width⌋; all zero when the scope is not counted (no columns).
std::vector<std::uint32_t> firstCounters(int width, int columns) {
    std::vector<std::uint32_t> first(static_cast<std::size_t>(std::max(width, 0)));
    if (columns > 0)
        for (int x = 0; x < width; ++x)
            first[static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * columns / width) * 256;
    return first;
}

// The sum over columns of counters laid out column × 256 + bin.
std::array<std::uint32_t, 256> sumOfColumns(const Counters& counts) {
    std::array<std::uint32_t, 256> sum{};
    for (std::size_t column = 0; column < counts.size(); column += 256)
        for (std::size_t bin = 0; bin < 256; ++bin) sum[bin] += counts[column + bin];
    return sum;
}

// The one counting pass. Rows are split into one band per worker thread, each counting into counters of its
// own that the calling thread keeps from frame to frame (fresh megabytes every frame would cost more in
// zeroing and page faults than the counting); the bands' counters are then summed in parallel.
// Within a band the frame is read in strips of `stripWidth` pixels, each over all the band's rows: the
// waveform and parade counters a strip touches (a few columns of 256 each) then stay in the first-level
// cache, and counting straight into the column-major layout of the results needs no turning around after.
// A block of a strip's rows has its counter indices worked out in SIMD, then incremented in a tight loop.
class OnePassCounter {
public:
    OnePassCounter(const BgraView& in, int waveformColumns, int paradeColumns, int vectorscopeSize)
        : in_(in),
          lumaColumn_(firstCounters(in.width, waveformColumns)),
          channelColumn_(firstCounters(in.width, paradeColumns)),
          gridSize_(static_cast<std::uint32_t>(std::max(vectorscopeSize, 1))),
          wave_(static_cast<std::size_t>(std::max(waveformColumns, 0)) * 256),
          plane_(static_cast<std::size_t>(std::max(paradeColumns, 0)) * 256),
          cells_(vectorscopeSize > 0 ? static_cast<std::size_t>(vectorscopeSize) * gridSize_ : 0),
          countRows_(rowCounters[(wave_ > 0 ? 1 : 0) | (plane_ > 0 ? 2 : 0) | (cells_ > 0 ? 4 : 0)]) {}

    void count(const WorkerGroup& workers, AllCounts& all) const {
        const int bands = std::clamp(std::min(workers.concurrency(), in_.height / 16), 1, in_.height);
        // The calling thread's; the workers reach it through this reference (a thread_local named in the
        // lambdas would be each worker's own).
        thread_local std::vector<Counters> callersBandCounters;
        auto& bandCounters = callersBandCounters;
        if (bandCounters.size() < static_cast<std::size_t>(bands)) bandCounters.resize(static_cast<std::size_t>(bands));
        const auto rowOf = [&](int b) { return static_cast<int>(static_cast<std::int64_t>(in_.height) * b / bands); };
        workers.forRanges(bands, 1, [&](int b0, int b1) {
            for (int band = b0; band < b1; ++band) {
                auto& counters = bandCounters[static_cast<std::size_t>(band)];
                counters.assign(size(), 0);
                (this->*countRows_)(rowOf(band), rowOf(band + 1), counters.data());
            }
        });
        // The sums go straight into the results (sized as before from frame to frame, so not allocated
        // again), in chunks that each lie within one result.
        all.waveform.resize(wave_);
        for (auto& channel : all.parade) channel.resize(plane_);
        all.vectorscope.resize(cells_);
        struct Chunk {
            std::uint32_t* to;
            std::size_t from, count;
        };
        std::vector<Chunk> chunks;
        constexpr std::size_t chunkSize = 16384;
        std::size_t from = 0;
        for (auto* result : {&all.waveform, &all.parade[0], &all.parade[1], &all.parade[2], &all.vectorscope}) {
            for (std::size_t at = 0; at < result->size(); at += chunkSize)
                chunks.push_back({result->data() + at, from + at, std::min(chunkSize, result->size() - at)});
            from += result->size();
        }
        workers.forRanges(static_cast<int>(chunks.size()), 1, [&](int k0, int k1) {
            for (int k = k0; k < k1; ++k) {
                const Chunk& chunk = chunks[static_cast<std::size_t>(k)];
                std::copy_n(bandCounters[0].data() + chunk.from, chunk.count, chunk.to);
                for (int band = 1; band < bands; ++band) {
                    const std::uint32_t* add = bandCounters[static_cast<std::size_t>(band)].data() + chunk.from;
                    for (std::size_t i = 0; i < chunk.count; ++i) chunk.to[i] += add[i];
                }
            }
        });
        // Every pixel lies in one waveform column and one parade column: the histograms are the columns' sums.
        all.histograms = {};
        if (wave_ > 0 && plane_ > 0) {
            all.histograms.luma = sumOfColumns(all.waveform);
            all.histograms.red = sumOfColumns(all.parade[0]);
            all.histograms.green = sumOfColumns(all.parade[1]);
            all.histograms.blue = sumOfColumns(all.parade[2]);
        }
    }

private:
    static constexpr int stripWidth = 16;
    static constexpr int blockRows = 8;  // rows of a strip whose indices are worked out at once

    std::size_t size() const { return wave_ + 3 * plane_ + cells_; }

    // Counts rows [y0, y1) into `c` (zeroed, size() counters): the waveform's, then the parade's red, green and
    // blue, then the vectorscope's, each only when counted.
    template <bool waveform, bool parade, bool vectorscope>
    void countRows(int y0, int y1, std::uint32_t* c) const {
        std::uint32_t *red = c + wave_, *green = red + plane_, *blue = green + plane_, *scope = blue + plane_;
        constexpr int block = blockRows * stripWidth;
        std::array<std::uint32_t, block> luma, r, g, b, cell;
        const PixelIndexRun run{luma.data(), r.data(), g.data(), b.data(), cell.data()};
        for (int x0 = 0; x0 < in_.width; x0 += stripWidth) {
            const int n = std::min(stripWidth, in_.width - x0);
            for (int y = y0; y < y1; y += blockRows) {
                const int rows = std::min(blockRows, y1 - y);
                const std::uint8_t* p = rowAt(in_, y) + 4 * static_cast<std::ptrdiff_t>(x0);
                // Going down a strip defeats the hardware's prefetching: ask for the next block's rows ahead.
                for (int ahead = rows; ahead < rows + blockRows && y + ahead < y1; ++ahead)
                    __builtin_prefetch(p + ahead * static_cast<std::ptrdiff_t>(in_.stride));
                scopePixelIndices(p, in_.stride, rows, n, lumaColumn_.data() + x0, channelColumn_.data() + x0,
                                  gridSize_, run);
                for (int i = 0; i < rows * n; ++i) {
                    if constexpr (waveform) ++c[luma[i]];
                    if constexpr (parade) {
                        ++red[r[i]];
                        ++green[g[i]];
                        ++blue[b[i]];
                    }
                    if constexpr (vectorscope) ++scope[cell[i]];
                }
            }
        }
    }

    using RowCounter = void (OnePassCounter::*)(int, int, std::uint32_t*) const;
    // By the scopes counted: bit 0 the waveform, 1 the parade, 2 the vectorscope.
    static constexpr std::array<RowCounter, 8> rowCounters{
        &OnePassCounter::countRows<false, false, false>, &OnePassCounter::countRows<true, false, false>,
        &OnePassCounter::countRows<false, true, false>,  &OnePassCounter::countRows<true, true, false>,
        &OnePassCounter::countRows<false, false, true>,  &OnePassCounter::countRows<true, false, true>,
        &OnePassCounter::countRows<false, true, true>,   &OnePassCounter::countRows<true, true, true>};

    const BgraView& in_;
    const std::vector<std::uint32_t> lumaColumn_, channelColumn_;
    const std::uint32_t gridSize_;
    const std::size_t wave_, plane_, cells_;
    const RowCounter countRows_;
};

}  // namespace

AllCounts accumulateAll(const BgraView& in, int waveformColumns, int paradeColumns, int vectorscopeSize,
                        const WorkerGroup& workers) {
    AllCounts all;
    accumulateAll(in, waveformColumns, paradeColumns, vectorscopeSize, workers, all);
    return all;
}

void accumulateAll(const BgraView& in, int waveformColumns, int paradeColumns, int vectorscopeSize,
                   const WorkerGroup& workers, AllCounts& into) {
    OnePassCounter(in, waveformColumns, paradeColumns, vectorscopeSize).count(workers, into);
}

namespace {

// value in [0, 1] to 0 … 255, rounded to nearest (no library call: this runs for every drawn pixel).
std::uint8_t byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); }

using Shade = std::array<std::uint8_t, 4>;  // B, G, R, A

Shade shade(const Color& c) { return {byte(c.b), byte(c.g), byte(c.r), byte(c.a)}; }

void put(std::vector<std::uint8_t>& pixels, std::size_t index, const Shade& s) {
    std::copy(s.begin(), s.end(), pixels.begin() + static_cast<std::ptrdiff_t>(index * 4));
}

// The largest count, at least 1. Eight running maxima, which the compiler keeps in one vector register: a single
// one would wait on itself at every counter.
std::uint32_t largest(const std::vector<std::uint32_t>& counts) {
    std::array<std::uint32_t, 8> most;
    most.fill(1);
    std::size_t i = 0;
    for (; i + most.size() <= counts.size(); i += most.size())
        for (std::size_t k = 0; k < most.size(); ++k) most[k] = std::max(most[k], counts[i + k]);
    for (; i < counts.size(); ++i) most[0] = std::max(most[0], counts[i]);
    return *std::max_element(most.begin(), most.end());
}

// log2(count + 1) ÷ log2(maxCount + 1) × brightness, within [0, 1]. Most counts a picture shows are small:
// theirs are taken once into a table (the same arithmetic), sparing a logarithm per drawn pixel.
class Intensity {
public:
    Intensity(std::uint32_t maxCount, float brightness)
        : scale_(brightness / std::log2(static_cast<float>(maxCount) + 1)) {
        for (std::uint32_t count = 0; count < small_.size(); ++count) small_[count] = compute(count);
    }
    float operator()(std::uint32_t count) const { return count < small_.size() ? small_[count] : compute(count); }

private:
    float compute(std::uint32_t count) const {
        return std::clamp(std::log2(static_cast<float>(count) + 1) * scale_, 0.0f, 1.0f);
    }
    float scale_;
    std::array<float, 1024> small_;
};

// The shade of each count of a trace drawn in one colour scaled by its intensity, small counts from a table.
class TraceShades {
public:
    /// `tint`'s alpha is scaled with the colour when `fades`, kept otherwise.
    TraceShades(const Intensity& intensity, Color tint, bool fades)
        : intensity_(intensity), tint_(tint), fades_(fades) {
        for (std::uint32_t count = 0; count < small_.size(); ++count) small_[count] = compute(count);
    }
    Shade operator()(std::uint32_t count) const { return count < small_.size() ? small_[count] : compute(count); }

private:
    Shade compute(std::uint32_t count) const {
        const float i = intensity_(count);
        return shade({tint_.r * i, tint_.g * i, tint_.b * i, fades_ ? tint_.a * i : tint_.a});
    }
    const Intensity& intensity_;
    Color tint_;
    bool fades_;
    std::array<Shade, 1024> small_;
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

// A picture of width × height on `storage`'s memory (every pixel is drawn after, so it is not cleared).
Picture blank(int width, int height, std::vector<std::uint8_t>&& storage) {
    storage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return {width, height, std::move(storage)};
}

}  // namespace

Picture drawHistograms(const Histograms& counts, int width, int height, float brightness, const WorkerGroup& workers,
                       std::vector<std::uint8_t> storage) {
    Picture out = blank(width, height, std::move(storage));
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
                     const WorkerGroup& workers, std::vector<std::uint8_t> storage) {
    Picture out = blank(width, height, std::move(storage));
    const Intensity intensity(largest(counts), brightness);
    const TraceShades trace(intensity, {0.3f, 1, 0.3f, 1}, false);
    const auto shown = shownColumns(width, columns);
    const Shade ground = shade({0.02f, 0.02f, 0.02f, 1});
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t bin = shownBin(y, height);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t count = counts[shown[static_cast<std::size_t>(x)] * 256 + bin];
                put(out.pixels, static_cast<std::size_t>(y) * width + x, count > 0 ? trace(count) : ground);
            }
        }
    });
    return out;
}

Picture drawParade(const std::array<std::vector<std::uint32_t>, 3>& counts, int columns, int width, int height,
                   float brightness, const WorkerGroup& workers, std::vector<std::uint8_t> storage) {
    Picture out = blank(width, height, std::move(storage));
    const Intensity intensity(std::max({largest(counts[0]), largest(counts[1]), largest(counts[2])}), brightness);
    // Each section's colour, its alpha scaled with the intensity too.
    const std::array<TraceShades, 3> traces{TraceShades(intensity, {1.0f, 0.2f, 0.2f, 1}, true),
                                            TraceShades(intensity, {0.2f, 1.0f, 0.2f, 1}, true),
                                            TraceShades(intensity, {0.2f, 0.2f, 1.0f, 1}, true)};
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
                    s = traces[static_cast<std::size_t>(channel)](count);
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
                        bool graticule, bool skinToneLine, const WorkerGroup& workers,
                        std::vector<std::uint8_t> storage) {
    Picture out = blank(width, height, std::move(storage));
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
