// The switch that keeps the imaging kernels to a narrower vector set, for measuring and testing the road of
// processors without the wider ones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "Platform/Imaging/VectorTargets.h"

namespace {

using namespace Platform::Imaging;

TEST(VectorTargets, ALimitNarrowsTheDispatchAndAnUnknownNameChangesNothing) {
    const std::string widest = widestVectorTarget();
    EXPECT_FALSE(limitVectorTargets("avx1024"));
    EXPECT_EQ(widestVectorTarget(), widest);
    ASSERT_TRUE(limitVectorTargets("sse4"));
    EXPECT_EQ(widestVectorTarget(), "SSE4");
    ASSERT_TRUE(limitVectorTargets("avx2"));
    EXPECT_EQ(widestVectorTarget(), __builtin_cpu_supports("avx2") ? "AVX2" : "SSE4");
    liftVectorTargetLimit();
    EXPECT_EQ(widestVectorTarget(), widest);
}

TEST(VectorTargets, TheEnvironmentNamesTheLimitOrIsRefused) {
    const std::string widest = widestVectorTarget();
    setenv("ORVANTA_VECTOR_TARGET", "avx2", 1);
    limitVectorTargetsFromEnvironment();
    EXPECT_EQ(widestVectorTarget(), __builtin_cpu_supports("avx2") ? "AVX2" : "SSE4");
    liftVectorTargetLimit();
    setenv("ORVANTA_VECTOR_TARGET", "neon", 1);
    EXPECT_THROW(limitVectorTargetsFromEnvironment(), std::invalid_argument);
    EXPECT_EQ(widestVectorTarget(), widest);
    unsetenv("ORVANTA_VECTOR_TARGET");
}

}  // namespace
