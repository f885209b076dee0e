/*
 * Checks, without a processor or provider, how a label mask becomes per-label boxes in fractions
 * of the mask size, and what subject selection returns when no label has a box.
 */
#include "EffectsEngine/RemoveBackgroundTracking.h"
#include "RemoveBackgroundTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace RemoveBackgroundTesting;
using EffectsEngine::instanceBoxes;
using EffectsEngine::NormalizedBox;

TEST(RemoveBackgroundTracking, InstanceBoxesCoverWholePixelsOfTheListedLabelsOnly) {
    // Label 1 spans columns 2…5 and rows 1…2 of a 10 × 4 mask; label 3 is present but not listed.
    const auto found = instancesWith(10, 4, {{1, 2, 1, 6, 3}, {3, 8, 0, 10, 4}});
    // Label 2 is listed but has no pixels, so it must get no entry at all; with label 3 unlisted,
    // one box remains.
    const std::array<std::uint8_t, 2> listed{1, 2};
    const auto boxes = instanceBoxes(found.labels, listed);
    ASSERT_EQ(boxes.size(), 1u);
    const NormalizedBox& box = boxes.at(1);
    // Left edge 2 / 10, top edge 1 / 4.
    EXPECT_DOUBLE_EQ(box.x, 0.2);
    EXPECT_DOUBLE_EQ(box.y, 0.25);
    // Both end pixels count: columns 2 to 5 are 4 / 10 wide, not 3 / 10.
    EXPECT_DOUBLE_EQ(box.width, 0.4);
    EXPECT_DOUBLE_EQ(box.height, 0.5);

    EXPECT_TRUE(instanceBoxes(Vision::Mask(), listed).empty());
}

TEST(RemoveBackgroundTracking, WithoutBoxesEveryInstanceIsKeptAndNothingIsTracked) {
    Vision::ForegroundInstances found{Vision::Mask(4, 4), {1, 2}, {}};  // labels listed but not drawn
    EffectsEngine::SubjectTrackingState state;
    // Both labels come back in listed order, and the fresh state stays without a box.
    EXPECT_EQ(EffectsEngine::selectTrackedInstance(found, state), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(state.trackedBox.has_value());
}

}  // namespace
