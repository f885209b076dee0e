// The ".3dl" reader of LUTLoader.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "EffectsEngine/LUTLoader.h"
#include "EffectsEngine/LUTTextLines.h"

namespace EffectsEngine {

namespace {

using LUTText::formatError;
using LUTText::upper;

/// Rows as written: blue fastest, integers.
struct RawRow {
    // Kept as integers because the depth that scales them may be known only after the last row.
    std::int64_t r, g, b;
};

}  // namespace

// Collects the rows in one pass over the lines, settles the cube's edge from the mesh line and the
// row count, then the bit depth, and last scales and reorders the rows. A failed check throws, so
// a caller never gets a partly filled cube.
LUTData LUTLoader::parse3DL(std::string_view text, std::string_view source) {
    std::int64_t meshSize = 0;
    int declaredBits = 0;
    std::size_t lastLine = 0;
    std::vector<RawRow> rows;
    const std::size_t maximumRows =
        std::size_t(LUTData::maximumCubeSize * LUTData::maximumCubeSize * LUTData::maximumCubeSize);

    LUTText::forEachLine(text, [&](const LUTText::Line& line) {
        lastLine = line.number;
        const auto& tokens = line.tokens;
        if (LUTText::isKeyword(tokens.front()) || upper(tokens.front()) == "3DMESH") {
            // "Mesh <input bits> <output bits>" declares the depth; other keywords change nothing.
            if (upper(tokens.front()) == "MESH") {
                // The input depth, tokens[1], is not read: only the output depth scales the rows.
                if (tokens.size() != 3) throw formatError(source, line.number, "Mesh takes two numbers");
                const auto bits = LUTText::integer(tokens[2], source, line.number);
                if (bits < 1 || bits > 16) throw formatError(source, line.number, "an output depth outside 1…16 bits");
                declaredBits = int(bits);
            }
            return;
        }
        if (tokens.size() > 3) {
            // A line of more than three tokens can be the mesh only once and before the first row.
            // A line of exactly three integers is read as a row, never as a mesh.
            if (meshSize != 0 || !rows.empty()) {
                throw formatError(source, line.number, "expected three integers, got " + std::to_string(tokens.size()));
            }
            // Starting at -1 refuses negative points as well as repeats such as 0 64 64. The
            // points are checked but not kept; only their count is used later.
            std::int64_t previous = -1;
            for (const auto token : tokens) {
                const auto value = LUTText::integer(token, source, line.number);
                if (value <= previous) throw formatError(source, line.number, "the input mesh does not increase");
                previous = value;
            }
            if (std::int64_t(tokens.size()) > LUTData::maximumCubeSize) {
                throw formatError(source, line.number,
                                  "a mesh of " + std::to_string(tokens.size()) + " points (at most " +
                                      std::to_string(LUTData::maximumCubeSize) + ")");
            }
            meshSize = std::int64_t(tokens.size());
            return;
        }
        if (tokens.size() != 3) {
            throw formatError(source, line.number, "expected three integers, got " + std::to_string(tokens.size()));
        }
        RawRow row{LUTText::integer(tokens[0], source, line.number), LUTText::integer(tokens[1], source, line.number),
                   LUTText::integer(tokens[2], source, line.number)};
        if (row.r < 0 || row.g < 0 || row.b < 0 || row.r > 65535 || row.g > 65535 || row.b > 65535) {
            throw formatError(source, line.number, "a value outside 0…65535");
        }
        // Checked before the row is stored, so the list cannot outgrow the cube: with 17 mesh
        // points the 4914th row throws.
        const std::size_t limit = meshSize > 0 ? std::size_t(meshSize * meshSize * meshSize) : maximumRows;
        if (rows.size() >= limit) throw formatError(source, line.number, "more rows than the mesh declares");
        rows.push_back(row);
    });

    // The mesh line is the input shaper; its count is the cube's edge in most files, but a baker may
    // write a finer shaper over a coarser cube (10 shaper values, 2³ rows): the rows decide then.
    std::int64_t size = meshSize;
    // The rounded root is only a guess, so it is cubed again in integers: 4913 rows give 17 and
    // pass, while 4912 also round to 17 and fail. Requiring at least 2 rules out zero rows and a
    // single row.
    const auto root = std::llround(std::cbrt(double(rows.size())));
    const bool rowsMakeCube = root >= 2 && std::size_t(root * root * root) == rows.size();
    if (size == 0 && !rowsMakeCube) {
        throw formatError(source, 0,
                          std::to_string(rows.size()) + " rows do not make a cube, and there is no mesh line");
    }
    if (rowsMakeCube && (size == 0 || rows.size() < std::size_t(size * size * size))) size = root;
    const std::size_t expected = std::size_t(size * size * size);
    if (rows.size() != expected) {
        throw formatError(source, lastLine,
                          "expected " + std::to_string(expected) + " rows for a " + std::to_string(size) +
                              "-point mesh, got " + std::to_string(rows.size()) + " (the file ends early)");
    }

    int bits = declaredBits;
    std::int64_t largest = 0;
    for (const auto& row : rows) largest = std::max({largest, row.r, row.g, row.b});
    // Without a declared depth, the smallest of 8, 10 and 12 bits that holds the largest value is
    // taken, else 16: 1023 gives 10 bits, 1024 gives 12 and 5000 gives 16.
    if (bits == 0) {
        bits = 16;
        for (const int candidate : {8, 10, 12}) {
            if (largest <= (std::int64_t{1} << candidate) - 1) {
                bits = candidate;
                break;
            }
        }
    } else if (largest > (std::int64_t{1} << bits) - 1) {
        throw formatError(source, 0, "a value beyond the declared " + std::to_string(bits) + "-bit depth");
    }
    // The depth's highest value maps to 1: with 10 bits the factor is 1/1023. The depth is at
    // least 1 bit here, so the divisor is never 0.
    const float scale = 1.0f / float((std::int64_t{1} << bits) - 1);

    LUTData data;
    data.size = size;
    data.entries.resize(expected);
    // File row k is (r, g, b) with blue fastest: k = (r·N + g)·N + b; stored red fastest.
    std::size_t k = 0;
    for (std::int64_t r = 0; r < size; ++r) {
        for (std::int64_t g = 0; g < size; ++g) {
            for (std::int64_t b = 0; b < size; ++b, ++k) {
                const RawRow& row = rows[k];
                // With N = 2, file row 1, (0, 0, 1), goes to entry 4, and file row 4, (1, 0, 0),
                // goes to entry 1.
                data.entries[std::size_t((b * size + g) * size + r)] =
                    LUTEntry{float(row.r) * scale, float(row.g) * scale, float(row.b) * scale};
            }
        }
    }
    return data;
}

}  // namespace EffectsEngine
