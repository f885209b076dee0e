// The thumbnail cache: what makes two requests one key, the 500-entry bound with its quarter eviction,
// and sizes that cannot be keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MediaManager/ThumbnailCache.h"

namespace {

using namespace MediaManager;
using CoreMediaPlus::Rational;
using CoreMediaPlus::Size2D;

// Every call makes a new object, and shared pointers compare by address, so an equality check in
// these tests means the very same stored image and not merely one of equal size.
ThumbnailCache::ImagePtr image(int width = 2) { return std::make_shared<const Platform::Media::Image>(width, 1); }

TEST(ThumbnailCache, EqualInstantsAndTruncatedSizesShareAKey) {
    ThumbnailCache cache;
    const auto stored = image();
    cache.store(stored, "/m/a.mov", Rational(1, 2), {160, 90});
    EXPECT_EQ(cache.get("/m/a.mov", Rational(2, 4), {160, 90}), stored);
    // Sides are cut, not rounded: 160.7 becomes 160 and hits, whereas rounding would give 161,
    // which is a different key below.
    EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 2), {160.7, 90.2}), stored);
    EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 3), {160, 90}), nullptr);
    EXPECT_EQ(cache.get("/m/b.mov", Rational(1, 2), {160, 90}), nullptr);
    EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 2), {161, 90}), nullptr);
    EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 2), {160, 91}), nullptr);

    const auto replacement = image(3);
    cache.store(replacement, "/m/a.mov", Rational(2, 4), {160.9, 90.9});
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 2), {160, 90}), replacement);
}

TEST(ThumbnailCache, A501stStoreDropsAQuarterFirst) {
    ThumbnailCache cache;
    // The times i/30 are all different instants, so each store adds an entry and none replaces
    // another.
    for (int i = 0; i < 500; ++i) cache.store(image(), "/m/a.mov", Rational(i, 30), {160, 90});
    EXPECT_EQ(cache.count(), 500u);  // the 500th store evicted nothing
    // A quarter of 500 is 125, so the count goes 500 - 125 + 1 = 376. Eviction comes before the
    // insertion, which is why the new entry is sure to be found afterwards.
    cache.store(image(), "/m/a.mov", Rational(500, 30), {160, 90});
    EXPECT_EQ(cache.count(), 376u);
    EXPECT_NE(cache.get("/m/a.mov", Rational(500, 30), {160, 90}), nullptr);
    // 376 + 124 fills the cache to exactly 500 again, so the next store shows that the eviction
    // repeats.
    for (int i = 0; i < 124; ++i) cache.store(image(), "/m/b.mov", Rational(i, 30), {160, 90});
    EXPECT_EQ(cache.count(), 500u);
    cache.store(image(), "/m/c.mov", Rational(0, 1), {160, 90});
    EXPECT_EQ(cache.count(), 376u);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
}

TEST(ThumbnailCache, SizesThatCannotBeKeysAreNeitherStoredNorFound) {
    ThumbnailCache cache;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Two sizes are not finite and two lie outside the signed 64-bit range of about ±9.22e18, so
    // none has an integer side.
    for (const Size2D size : {Size2D{nan, 90}, Size2D{160, infinity}, Size2D{1e300, 90}, Size2D{160, -1e19}}) {
        cache.store(image(), "/m/a.mov", Rational(1, 2), size);
        EXPECT_EQ(cache.get("/m/a.mov", Rational(1, 2), size), nullptr);
    }
    EXPECT_EQ(cache.count(), 0u);
    // Truncation goes toward zero, and a negative side is still a valid key here; it is the
    // generator that refuses negative sizes.
    EXPECT_EQ(ThumbnailCache::keySide(-2.5), -2);
    EXPECT_EQ(ThumbnailCache::keySide(9.2e18), 9200000000000000000);
}

}  // namespace
