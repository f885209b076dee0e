#include "Platform/Imaging/VectorTargets.h"

#include <hwy/targets.h>

#include <cstdlib>
#include <stdexcept>

#include "Platform/Imaging/Internal/YCbCrKernels.h"

namespace Platform::Imaging {

namespace {

// The targets the dispatch tables may choose from, chosen from again: asking the library for them lets the tables
// choose from every target the processor has until they are told the limited ones.
std::int64_t allowedTargets() {
    const std::int64_t targets = hwy::SupportedTargets();
    hwy::GetChosenTarget().Update(targets);
    return targets;
}

// Turns the targets in `disabled` off (0: none) and lets every dispatch table choose again: the tables keep the
// choice they made at their first call otherwise.
void disableTargets(std::int64_t disabled) {
    hwy::DisableTargets(disabled);
    allowedTargets();
}

// Each name's target bit; the library's better targets have the lower bits.
std::int64_t targetNamed(std::string_view name) {
    const struct {
        std::string_view name;
        std::int64_t target;
    } targets[] = {{"avx3_dl", HWY_AVX3_DL}, {"avx3", HWY_AVX3}, {"avx2", HWY_AVX2}, {"sse4", HWY_SSE4}};
    for (const auto& t : targets)
        if (t.name == name) return t.target;
    return 0;
}

}  // namespace

bool limitVectorTargets(std::string_view widest) {
    const std::int64_t target = targetNamed(widest);
    if (!target) return false;
    disableTargets(target - 1);  // every better target
    return true;
}

void liftVectorTargetLimit() { disableTargets(0); }

std::string widestVectorTarget() { return Internal::yCbCrKernelTarget(); }

void limitVectorTargetsFromEnvironment() {
    const char* name = std::getenv("ORVANTA_VECTOR_TARGET");
    if (!name || !*name) return;
    if (!limitVectorTargets(name))
        throw std::invalid_argument(std::string("ORVANTA_VECTOR_TARGET names no vector target known here: ") + name +
                                    " (avx3_dl, avx3, avx2 or sse4)");
}

}  // namespace Platform::Imaging
