#pragma once
// LUTData: a colour lookup table as read from a ".cube" or ".3dl" file, in one form for both.
//
// A table has an optional one-dimensional part (a per-channel shaper, applied first) and an optional
// three-dimensional part (the cube); at least one is present. Each part maps its input domain
// [domainMin, domainMax] (per channel) onto its grid; inputs outside are clamped to the domain's edges.
// Cube entries are stored red-fastest: entry (r, g, b) is at index (b·N + g)·N + r, whatever order the
// file used. Values are the file's output values (normalised to 0…1 for integer formats), not clamped.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace EffectsEngine {

struct LUTEntry {
    float r = 0;
    float g = 0;
    float b = 0;

    bool operator==(const LUTEntry&) const = default;
};

struct LUTDomain {
    std::array<float, 3> minimum{0, 0, 0};
    std::array<float, 3> maximum{1, 1, 1};

    bool operator==(const LUTDomain&) const = default;
};

struct LUTData {
    /// Largest edge of a cube and largest length of a shaper that are read; larger tables are refused.
    static constexpr std::int64_t maximumCubeSize = 128;
    static constexpr std::int64_t maximumShaperSize = 65536;

    /// Edge N of the cube (N³ entries); 0 when the table has no cube.
    std::int64_t size = 0;
    std::string title;
    std::vector<LUTEntry> entries;
    LUTDomain domain;

    /// Length of the shaper; 0 when the table has none.
    std::int64_t shaperSize = 0;
    std::vector<LUTEntry> shaper;
    LUTDomain shaperDomain;

    bool hasCube() const { return size > 0; }
    bool hasShaper() const { return shaperSize > 0; }

    /// The cube entry at grid position (r, g, b).
    const LUTEntry& at(std::int64_t r, std::int64_t g, std::int64_t b) const {
        return entries[std::size_t((b * size + g) * size + r)];
    }
};

}  // namespace EffectsEngine
