#include "RenderEngine/Scopes/ScopeKernels.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Imaging/WorkerGroup.h"

namespace RenderEngine::ScopeKernels {

namespace {

using Platform::Imaging::WorkerGroup;

struct Color {
    float r, g, b, a;
};

// A few chunks per thread: enough to balance, few enough that merging private counters stays cheap.
int rowGrain(int rows, const WorkerGroup& workers) {
    return std::max(8, rows / std::max(1, workers.concurrency() * 2));
}

std::uint8_t byte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

void put(std::vector<std::uint8_t>& pixels, std::size_t index, const Color& c) {
    pixels[index * 4 + 0] = byte(c.b);
    pixels[index * 4 + 1] = byte(c.g);
    pixels[index * 4 + 2] = byte(c.r);
    pixels[index * 4 + 3] = byte(c.a);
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

// The first input x whose column is at least `column` (x · columns ÷ width ≥ column).
int firstX(int column, int columns, int width) {
    return static_cast<int>((static_cast<std::int64_t>(column) * width + columns - 1) / columns);
}

// Calls body(x, column, pixel) for every pixel whose column lies in [c0, c1), column by column range.
template <class Body>
void forColumns(const BgraView& in, int columns, int c0, int c1, Body&& body) {
    const int x0 = firstX(c0, columns, in.width), x1 = firstX(c1, columns, in.width);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* row = in.data + static_cast<std::ptrdiff_t>(y) * in.stride;
        for (int x = x0; x < x1; ++x) {
            const int column = static_cast<int>(static_cast<std::int64_t>(x) * columns / in.width);
            body(column, row + x * 4);
        }
    }
}

}  // namespace

Histograms accumulateHistograms(const BgraView& in, const WorkerGroup& workers) {
    Histograms total;
    std::mutex merge;
    workers.forRanges(in.height, rowGrain(in.height, workers), [&](int y0, int y1) {
        Histograms local;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = in.data + static_cast<std::ptrdiff_t>(y) * in.stride;
            for (int x = 0; x < in.width; ++x, p += 4) {
                ++local.blue[p[0]];
                ++local.green[p[1]];
                ++local.red[p[2]];
                ++local.luma[static_cast<std::size_t>(lumaBin(p[2], p[1], p[0]))];
            }
        }
        std::lock_guard lock(merge);
        for (std::size_t i = 0; i < 256; ++i) {
            total.red[i] += local.red[i];
            total.green[i] += local.green[i];
            total.blue[i] += local.blue[i];
            total.luma[i] += local.luma[i];
        }
    });
    return total;
}

std::vector<std::uint32_t> accumulateWaveform(const BgraView& in, int columns, const WorkerGroup& workers) {
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(columns) * 256);
    // Each chunk owns a range of columns, so it writes its own counters only.
    workers.forRanges(columns, 8, [&](int c0, int c1) {
        forColumns(in, columns, c0, c1, [&](int column, const std::uint8_t* p) {
            ++counts[static_cast<std::size_t>(column) * 256 + static_cast<std::size_t>(lumaBin(p[2], p[1], p[0]))];
        });
    });
    return counts;
}

std::array<std::vector<std::uint32_t>, 3> accumulateParade(const BgraView& in, int columns,
                                                           const WorkerGroup& workers) {
    std::array<std::vector<std::uint32_t>, 3> counts;
    for (auto& channel : counts) channel.assign(static_cast<std::size_t>(columns) * 256, 0);
    workers.forRanges(columns, 8, [&](int c0, int c1) {
        forColumns(in, columns, c0, c1, [&](int column, const std::uint8_t* p) {
            const std::size_t base = static_cast<std::size_t>(column) * 256;
            ++counts[0][base + p[2]];
            ++counts[1][base + p[1]];
            ++counts[2][base + p[0]];
        });
    });
    return counts;
}

std::vector<std::uint32_t> accumulateVectorscope(const BgraView& in, int size, const WorkerGroup& workers) {
    const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<std::uint32_t> total(cells);
    std::mutex merge;
    workers.forRanges(in.height, rowGrain(in.height, workers), [&](int y0, int y1) {
        std::vector<std::uint32_t> local(cells);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = in.data + static_cast<std::ptrdiff_t>(y) * in.stride;
            for (int x = 0; x < in.width; ++x, p += 4) {
                const auto at = vectorscopePosition(p[2], p[1], p[0], size);
                ++local[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(size) +
                        static_cast<std::size_t>(at.x)];
            }
        }
        std::lock_guard lock(merge);
        for (std::size_t i = 0; i < cells; ++i) total[i] += local[i];
    });
    return total;
}

Picture drawHistograms(const Histograms& counts, int width, int height, float brightness, const WorkerGroup& workers) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::uint32_t maxCount = 1;
    for (const auto* h : {&counts.red, &counts.green, &counts.blue, &counts.luma})
        maxCount = std::max(maxCount, *std::max_element(h->begin(), h->end()));
    const float max = static_cast<float>(maxCount);
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float level = 1.0f - static_cast<float>(y) / static_cast<float>(height);
            for (int x = 0; x < width; ++x) {
                const auto bin = static_cast<std::size_t>(static_cast<std::int64_t>(x) * 256 / width);
                Color c{0.05f, 0.05f, 0.05f, 1};
                if (level <= counts.luma[bin] / max * brightness) c = {0.6f, 0.6f, 0.6f, 1};
                if (level <= counts.red[bin] / max * brightness) c.r = std::max(c.r, 0.85f);
                if (level <= counts.green[bin] / max * brightness) c.g = std::max(c.g, 0.85f);
                if (level <= counts.blue[bin] / max * brightness) c.b = std::max(c.b, 0.85f);
                put(out.pixels, static_cast<std::size_t>(y) * width + x, c);
            }
        }
    });
    return out;
}

Picture drawWaveform(const std::vector<std::uint32_t>& counts, int columns, int width, int height, float brightness,
                     const WorkerGroup& workers) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const Intensity intensity(largest(counts), brightness);
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto bin = static_cast<std::size_t>(static_cast<std::int64_t>(height - 1 - y) * 256 / height);
            for (int x = 0; x < width; ++x) {
                const auto column = static_cast<std::size_t>(static_cast<std::int64_t>(x) * columns / width);
                const std::uint32_t count = counts[column * 256 + bin];
                const float i = count > 0 ? intensity(count) : 0;
                put(out.pixels, static_cast<std::size_t>(y) * width + x,
                    count > 0 ? Color{0.3f * i, i, 0.3f * i, 1} : Color{0.02f, 0.02f, 0.02f, 1});
            }
        }
    });
    return out;
}

Picture drawParade(const std::array<std::vector<std::uint32_t>, 3>& counts, int columns, int width, int height,
                   float brightness, const WorkerGroup& workers) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const Intensity intensity(std::max({largest(counts[0]), largest(counts[1]), largest(counts[2])}), brightness);
    static constexpr Color tints[3] = {{1.0f, 0.2f, 0.2f, 1}, {0.2f, 1.0f, 0.2f, 1}, {0.2f, 0.2f, 1.0f, 1}};
    const int third = width / 3;
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto bin = static_cast<std::size_t>(static_cast<std::int64_t>(height - 1 - y) * 256 / height);
            for (int x = 0; x < width; ++x) {
                const int channel = std::min(x / third, 2);
                const int local = x - channel * third;
                const auto column = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(local) * columns / third, columns - 1));
                const std::uint32_t count = counts[static_cast<std::size_t>(channel)][column * 256 + bin];
                Color c{0.02f, 0.02f, 0.02f, 1};
                if (count > 0) {
                    const float i = intensity(count);
                    const Color& t = tints[channel];
                    c = {t.r * i, t.g * i, t.b * i, t.a * i};
                } else if (x == third || x == 2 * third) {
                    c = {0.15f, 0.15f, 0.15f, 1};
                }
                put(out.pixels, static_cast<std::size_t>(y) * width + x, c);
            }
        }
    });
    return out;
}

Picture drawVectorscope(const std::vector<std::uint32_t>& counts, int size, int width, int height, float brightness,
                        bool graticule, bool skinToneLine, const WorkerGroup& workers) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const Intensity intensity(largest(counts), brightness);
    const float cx = width / 2.0f, cy = height / 2.0f;
    const float radius = std::min(width, height) / 2.0f;
    workers.forRanges(height, 16, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                const float d = std::hypot(fx - cx, fy - cy);
                Color c{0.02f, 0.02f, 0.02f, 1};
                if (d > radius) {
                    c = {0, 0, 0, 1};
                } else if (graticule && std::abs(d - radius) < 1.5f) {
                    c = {0.3f, 0.3f, 0.3f, 1};
                } else if (graticule && (std::abs(fx - cx) < 0.5f || std::abs(fy - cy) < 0.5f)) {
                    c = {0.12f, 0.12f, 0.12f, 1};
                } else if (skinToneLine && graticule && std::abs(std::atan2(-(fy - cy), fx - cx) - 2.147f) < 0.015f) {
                    c = {0.35f, 0.25f, 0.15f, 1};
                } else {
                    const auto gx = static_cast<std::size_t>(static_cast<std::int64_t>(x) * size / width);
                    const auto gy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * size / height);
                    const std::uint32_t count = counts[gy * static_cast<std::size_t>(size) + gx];
                    if (count > 0) {
                        const float i = intensity(count);
                        const float cb = fx / width - 0.5f, cr = 0.5f - fy / height;
                        c = {std::clamp(0.5f + 1.402f * cr, 0.0f, 1.0f) * i,
                             std::clamp(0.5f - 0.344f * cb - 0.714f * cr, 0.0f, 1.0f) * i,
                             std::clamp(0.5f + 1.772f * cb, 0.0f, 1.0f) * i, 1};
                    }
                }
                put(out.pixels, static_cast<std::size_t>(y) * width + x, c);
            }
        }
    });
    return out;
}

}  // namespace RenderEngine::ScopeKernels
