#pragma once
// LUTLoader: reads colour lookup tables from ".cube" and ".3dl" files.
//
// ".cube": TITLE, LUT_1D_SIZE, LUT_3D_SIZE, DOMAIN_MIN / DOMAIN_MAX (both parts), LUT_1D_INPUT_RANGE /
// LUT_3D_INPUT_RANGE (one part each) and lines of three decimal numbers: first the shaper's rows, then the
// cube's, red fastest. Other keywords (words starting with a letter) are skipped.
// ".3dl": an optional first line of more than three integers (the input mesh; its count is the cube's
// edge), then rows of three integers, blue fastest. The output depth is the one a "Mesh <in> <out>" line
// declares, else the smallest of 8, 10, 12 and 16 bits that holds the largest value. Without a mesh line
// the edge is the cube root of the row count. Keyword lines ("3DMESH", "LUT8", "gamma 1.0") are skipped.
//
// Both readers are strict about what they do read: a malformed number, a row of the wrong width, a size out
// of range, too many or too few rows raise LUTError naming the file and the line. Stateless and thread-safe.

#include <filesystem>
#include <string_view>

#include "EffectsEngine/LUTData.h"
#include "EffectsEngine/LUTError.h"

namespace EffectsEngine {

class LUTLoader {
public:
    /// Files larger than this are refused before parsing (a 128-point cube in text is about 60 MB).
    static constexpr std::size_t maximumFileBytes = 96u << 20;

    /// Reads the regular file at `path`; the format follows its extension (any letter case).
    LUTData load(const std::filesystem::path& path) const;

    /// Parse text; `sourceName` is the name used in error messages.
    static LUTData parseCube(std::string_view text, std::string_view sourceName);
    static LUTData parse3DL(std::string_view text, std::string_view sourceName);
};

}  // namespace EffectsEngine
