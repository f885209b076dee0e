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

/// The leading pixels of `width` that whole vectors take, each premultiplied pixel p replaced by
/// c0·p.r + c1·p.g + c2·p.b + c3·p.a (summed in that order, without fused multiply-adds) where ck is
/// columns[4k … 4k + 3]. Returns the number of pixels done; the rest are the caller's.
int runAffinePremultiplied(const float* columns, float* pixels, int width);

/// A layer's opacity `opacity` (> 0) on opaque pixels, optionally after a colour-only affine step (`affine`, or
/// null): what runPointOperations gives for the program [affine,] opacity matrix, bit for bit, taken over the
/// leading pixels whose whole vectors are opaque (alpha exactly 1) with finite values, up to the first vector
/// that is not. There the program reduces to colour c (after the affine step) becoming (c + 0)·opacity and alpha
/// becoming opacity. Returns the number of pixels done; the rest are the caller's.
int runOpacityOnOpaque(const AffineColorOp* affine, float opacity, float* pixels, int width);

}  // namespace Platform::Imaging::Internal
