/*
 * Checks the in and out marks and the source viewer state that owns a set of them. Marks are
 * optional and stored as given, even when reversed; the duration and containment are worked out
 * from the pair. Both models announce changes by property, and the tests record those
 * announcements in order to show which calls are silent. Loading a source resets the marks in
 * place, so references to them stay usable.
 */
#include "ViewerKit/InOutPointModel.h"
#include "ViewerKit/SourceViewerState.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using CoreMediaPlus::Rational;
using ViewerKit::InOutPointModel;
using ViewerKit::SourceViewerState;

namespace {
using Mark = std::optional<Rational>;
}

TEST(InOutPointModel, MarkedDurationAndContainment) {
    // A duration exists only when both marks are set and out lies after in; otherwise it is
    // nullopt, not zero or negative, and no listed time counts as inside.
    struct Case {
        const char* name;
        Mark in;
        Mark out;
        Mark duration;
        std::vector<Rational> inside;
        std::vector<Rational> outside;
    };
    // In the 29.97 row the duration is 1001/10000 - 1001/30000 = 1001/15000. The time 1/30 lies
    // outside because it is slightly less than the in point 1001/30000, a difference that only
    // exact comparison keeps.
    const std::vector<Case> cases{
        {"2 to 5",
         Rational(2, 1),
         Rational(5, 1),
         Rational(3, 1),
         {Rational(2, 1), Rational(9, 2)},
         {Rational(5, 1), Rational(1, 1), Rational(6, 1)}},
        {"empty range", Rational(3, 1), Rational(3, 1), std::nullopt, {}, {Rational(3, 1), Rational(2, 1)}},
        {"reversed",
         Rational(5, 1),
         Rational(2, 1),
         std::nullopt,
         {},
         {Rational(3, 1), Rational(5, 1), Rational(2, 1)}},
        {"in only", Rational(2, 1), std::nullopt, std::nullopt, {}, {Rational(2, 1), Rational(100, 1)}},
        {"out only", std::nullopt, Rational(5, 1), std::nullopt, {}, {Rational(0, 1), Rational(4, 1)}},
        {"no marks", std::nullopt, std::nullopt, std::nullopt, {}, {Rational(0, 1)}},
        {"29.97 frames",
         Rational(1001, 30000),
         Rational(1001, 10000),
         Rational(1001, 15000),
         {Rational(1001, 30000)},
         {Rational(1001, 10000), Rational(1, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InOutPointModel marks(c.in, c.out);
        EXPECT_EQ(marks.inPoint(), c.in);
        EXPECT_EQ(marks.outPoint(), c.out);
        EXPECT_EQ(marks.markedDuration(), c.duration);
        // The range includes its in point and excludes its out point: for 2 to 5, time 2 is inside
        // and 5 is not.
        for (const auto& t : c.inside) EXPECT_TRUE(marks.contains(t)) << t;
        for (const auto& t : c.outside) EXPECT_FALSE(marks.contains(t)) << t;
    }
}

TEST(InOutPointModel, AnnouncesOnlyRealChanges) {
    InOutPointModel marks(std::nullopt, std::nullopt);
    std::vector<InOutPointModel::Property> changes;
    auto connection = marks.changed().connect([&](InOutPointModel::Property p) { changes.push_back(p); });

    marks.clearIn();               // nothing to clear
    marks.setIn(Rational(2, 1));   // announced
    marks.setIn(Rational(4, 2));   // the same value
    marks.setOut(Rational(1, 1));  // before the in point: stored unchanged
    marks.clearBoth();             // in, then out
    marks.clearBoth();             // nothing left
    using P = InOutPointModel::Property;
    // The four entries come from the first setIn, setOut and the two halves of the first
    // clearBoth. The other three calls leave the values as they were and add nothing.
    EXPECT_EQ(changes, (std::vector<P>{P::inPoint, P::outPoint, P::inPoint, P::outPoint}));
}

TEST(SourceViewerState, LoadingASourceClearsTheMarksOfThePreviousOne) {
    SourceViewerState state;
    EXPECT_FALSE(state.isSourceLoaded());
    std::vector<SourceViewerState::Property> changes;
    auto connection = state.changed().connect([&](SourceViewerState::Property p) { changes.push_back(p); });

    const auto first = Platform::Core::Uuid::random();
    state.loadSource("/media/a.mov", first);
    state.inOutPoints().setIn(Rational(1, 1));
    state.inOutPoints().setOut(Rational(3, 1));
    // Keeps the address so that the checks after the reload can show the same marks object was
    // cleared, not replaced by a new one.
    auto* marks = &state.inOutPoints();

    // Clearing the marks does not depend on the source being different, so a reload must not
    // return early just because the path and id match.
    state.loadSource("/media/a.mov", first);  // the same file and id: no announcement, marks cleared
    EXPECT_TRUE(state.isSourceLoaded());
    EXPECT_EQ(marks->inPoint(), std::nullopt);
    EXPECT_EQ(marks->outPoint(), std::nullopt);
    EXPECT_EQ(&state.inOutPoints(), marks);

    state.loadSource("/media/b.mov", Platform::Core::Uuid::random());
    EXPECT_EQ(state.sourceAssetURL(), std::filesystem::path("/media/b.mov"));
    state.unloadSource();
    EXPECT_FALSE(state.isSourceLoaded());
    EXPECT_EQ(state.sourceAssetID(), std::nullopt);
    // Unloading with nothing loaded is allowed and silent.
    state.unloadSource();

    using P = SourceViewerState::Property;
    // Three pairs, path before id: the first load, the load of b.mov and the first unload. Setting
    // marks does not show up here, since those changes are announced by the marks' own signal.
    EXPECT_EQ(changes, (std::vector<P>{P::sourceAssetURL, P::sourceAssetID, P::sourceAssetURL, P::sourceAssetID,
                                       P::sourceAssetURL, P::sourceAssetID}));
}
