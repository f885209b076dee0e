#pragma once
// The fused point program's per-pixel work, with SIMD: a span is taken in blocks, each turned into planes
// of straight colour (red, green, blue, alpha), run through the operations a vector of pixels at a time and
// turned back. Table curves and colour cubes are read with gathers. Compiled once per instruction set
// (Highway) and chosen at run time.

#include <cstddef>

#include "Platform/Imaging/Internal/PointOps.h"

namespace Platform::Imaging::Internal {

/// Runs `count` operations on `width` premultiplied RGBA pixels in place: alpha divided out, each operation
/// in turn, alpha multiplied back.
void runPointOperations(const PointOp* operations, std::size_t count, float* pixels, int width);

}  // namespace Platform::Imaging::Internal
