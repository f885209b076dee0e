#pragma once

#include <string>
#include <string_view>

// The vector instruction sets the imaging kernels dispatch to. Every set gives the same bits; limiting them lets a
// machine measure and test the road that processors without its wider sets take.
namespace Platform::Imaging {

// Limits the kernels to the set named (lower case: "avx3_dl", "avx3", "avx2", "sse4") and the narrower ones. A name
// it does not know changes nothing and returns false. Call it while no kernel runs (at start, or between tests).
bool limitVectorTargets(std::string_view widest);

// Lets the kernels dispatch to every set the processor has again.
void liftVectorTargetLimit();

// The name of the set the kernels dispatch to now, the widest they may use, as the vector library spells it
// ("AVX2"): asked of the kernels themselves.
std::string widestVectorTarget();

// For benchmarks and tools: limits the sets to the one named by ORVANTA_VECTOR_TARGET, if set. Throws
// std::invalid_argument for a name limitVectorTargets does not know.
void limitVectorTargetsFromEnvironment();

}  // namespace Platform::Imaging
