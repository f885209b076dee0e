// The generators the thumbnail extractor keeps open, and their closing once the extractor sits idle.
#include "MediaManager/ThumbnailExtractor.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using MediaManager::ThumbnailExtractor;
using Platform::Core::IdleReserve;
using Platform::Core::IdleReserves;

TEST(ThumbnailExtractor, KeepsItsGeneratorsOpenUntilASweepFindsItIdleAndOpensThemAgainAfterwards) {
    TestSupport::TempDir dir("orvanta-thumbnail-extractor");
    const auto first =
        TestSupport::makeIndexedVideo(dir.path() / "first.mp4", {.width = 64, .height = 36, .seconds = 1.0});
    const auto second =
        TestSupport::makeIndexedVideo(dir.path() / "second.mp4", {.width = 64, .height = 36, .seconds = 1.0});
    // Each file extracted from adds one open generator, so two files give a count of two.
    ThumbnailExtractor extractor;
    EXPECT_EQ(extractor.extract(first, CoreMediaPlus::Rational(1, 2), 32, 18).width, 32);
    EXPECT_EQ(extractor.extract(second, CoreMediaPlus::Rational(0, 1), 32, 18).width, 32);
    EXPECT_EQ(extractor.openCount(), 2u);

    // The cut-off is an hour ago and both generators were used after it, so the sweep has nothing
    // to close.
    EXPECT_EQ(IdleReserves::shared().sweep(IdleReserve::Clock::now() - std::chrono::hours(1)), 0u)
        << "used since the cut-off";
    EXPECT_EQ(extractor.openCount(), 2u);

    // A cut-off in the future makes everything count as idle. The reserves are shared by the whole
    // process and may hold others, hence at least two rather than exactly two.
    EXPECT_GE(IdleReserves::shared().sweep(IdleReserve::Clock::now() + std::chrono::hours(1)), 2u);
    EXPECT_EQ(extractor.openCount(), 0u);

    // Closing is invisible to callers: the next request reopens the generator for its own file
    // only, which gives a count of one.
    EXPECT_EQ(extractor.extract(first, CoreMediaPlus::Rational(1, 2), 32, 18).height, 18);
    EXPECT_EQ(extractor.openCount(), 1u);
}

}  // namespace
