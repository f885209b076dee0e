/*
 * Exercises the scaling of labelled instances into one coverage mask, through a provider whose own
 * detection calls return nothing. The tests build a label map by hand, choose labels from it and
 * read single pixels of the result, so no detection model is involved.
 */
#include "Platform/Vision/SubjectMaskProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using namespace Platform::Vision;

// Only the shared scaling of instance masks is under test here.
struct LabelsOnlyProvider final : SubjectMaskProvider {
    std::optional<ForegroundInstances> foregroundInstances(const FrameView&) override { return std::nullopt; }
    std::optional<Mask> personMask(const FrameView&) override { return std::nullopt; }
};

// Labels columns below width / 2 as 1 and the rest as 2, leaving the confidence empty. At width
// 16, columns 0 to 7 are 1 and 8 to 15 are 2.
ForegroundInstances leftAndRightHalves(int width, int height) {
    ForegroundInstances result{Mask(width, height), {1, 2}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) result.labels.at(x, y) = x < width / 2 ? 1 : 2;
    return result;
}

TEST(SubjectMaskProvider, ScaledMaskCoversTheChosenInstancesAtTheRequestedSize) {
    LabelsOnlyProvider provider;
    const auto instances = leftAndRightHalves(16, 8);
    const std::array<std::uint8_t, 1> right{2};
    const auto mask = provider.scaledMask(instances, right, 64, 32);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->width, 64);
    EXPECT_EQ(mask->height, 32);
    // Scaling 16 to 64 moves the label edge from column 8 to 32, so columns 2 and 61 lie well
    // clear of the softening.
    EXPECT_EQ(mask->at(2, 16), 0);
    EXPECT_EQ(mask->at(61, 16), 255);
    // The label edge is softened, not stepped.
    const int middle = mask->at(32, 16);
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
}

TEST(SubjectMaskProvider, ScaledMaskWeighsByConfidenceWhenGiven) {
    LabelsOnlyProvider provider;
    auto instances = leftAndRightHalves(16, 8);
    // With both labels chosen and no change of size, the confidence alone decides the value: 100
    // instead of 255.
    instances.confidence = Mask(16, 8, 100);
    const std::array<std::uint8_t, 2> both{1, 2};
    const auto mask = provider.scaledMask(instances, both, 16, 8);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->at(3, 3), 100);
}

TEST(SubjectMaskProvider, ScaledMaskRefusesEmptyInputs) {
    LabelsOnlyProvider provider;
    const auto instances = leftAndRightHalves(16, 8);
    const std::array<std::uint8_t, 1> left{1};
    EXPECT_FALSE(provider.scaledMask(instances, left, 0, 8).has_value());
    EXPECT_FALSE(provider.scaledMask(instances, left, 8, -1).has_value());
    EXPECT_FALSE(provider.scaledMask(ForegroundInstances{}, left, 8, 8).has_value());
    // Choosing nothing is a valid, empty coverage.
    const auto none = provider.scaledMask(instances, {}, 8, 8);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->at(4, 4), 0);
}

}  // namespace
