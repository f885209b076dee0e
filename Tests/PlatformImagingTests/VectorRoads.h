#pragma once
// The imaging kernels' vector roads, for tests that pin every road to the same bits.

#include <functional>

namespace ImagingTest {

/// Runs `check` once on each vector road this processor has (AVX-512 with byte permutations, AVX-512, AVX2, SSE4:
/// those it lacks are skipped), widest first, with the road's name in failure messages; every road is open again
/// afterwards.
void onEveryVectorRoad(const std::function<void()>& check);

}  // namespace ImagingTest
