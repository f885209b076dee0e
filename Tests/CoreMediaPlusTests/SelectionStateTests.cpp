/*
 * Checks that a selection counts as empty only while it holds no clip, no track and no range, by
 * running one table of selections through isEmpty(), and that empty() hands out one shared object.
 */
#include <gtest/gtest.h>

#include "CoreMediaPlus/SelectionState.h"

using CoreMediaPlus::Rational;
using CoreMediaPlus::SelectionState;
using CoreMediaPlus::TimeRange;
using Platform::Core::Uuid;

TEST(SelectionStateTest, IsEmptyOnlyWithoutClipsTracksAndRange) {
    struct Case {
        const char* name;
        SelectionState selection;
        bool empty;
    };
    const Case cases[] = {
        {"the shared empty selection", SelectionState::empty(), true},
        {"default", SelectionState{}, true},
        {"one clip", SelectionState{{Uuid::random()}, {}, std::nullopt}, false},
        {"one track", SelectionState{{}, {Uuid::random()}, std::nullopt}, false},
        {"a range only", SelectionState{{}, {}, TimeRange(Rational::zero(), Rational(1, 1))}, false},
        {"an empty range is still a range", SelectionState{{}, {}, TimeRange::zero()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.isEmpty(), c.empty);
    }
    // Compares addresses, not values: each call must return a reference to the same object. If
    // empty() returned by value, this line would not compile.
    EXPECT_EQ(&SelectionState::empty(), &SelectionState::empty());
}
