/*
 * Checks the marker list on its own, without a timeline or undo. The helpers build markers with
 * fixed defaults and reduce query results to names, so that expected orders can be written as
 * short lists. One table covers the sorted, filtered and neighbour queries, and a counter on the
 * change signal shows which updates and removals announce something. The last test covers
 * converting marker types to and from text and JSON.
 */
#include "TimelineKit/MarkerManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace TimelineKit;
using Color = TimelineMarker::Color;

namespace {

// Duration is left unset, the color is blue and the notes are empty; the update test relies on
// these values to tell untouched fields from written ones.
TimelineMarker marker(const char* name, Rational time, MarkerType type = MarkerType::standard,
                      std::optional<Uuid> clipID = std::nullopt) {
    return TimelineMarker(Uuid::random(), name, time, std::nullopt, type, Color::blue, "", clipID);
}

std::vector<std::string> names(const std::vector<TimelineMarker>& markers) {
    std::vector<std::string> result;
    for (const auto& m : markers) result.push_back(m.name);
    return result;
}

// Turns a missing marker into "none", so a table row can state "no neighbour" in the same column
// as a name.
std::string nameOf(const std::optional<TimelineMarker>& m) { return m ? m->name : "none"; }

}  // namespace

TEST(MarkerManager, QueriesAsATable) {
    const Uuid clip = Uuid::random();
    MarkerManager manager;
    // Stored order A, B, C, D, E; A and B share a time, C is a clip marker, E is a chapter.
    manager.addMarker(marker("A", Rational(5, 1)));
    // 10/2 equals 5/1, so B ties with A although the fractions are written differently. The sorted
    // list must keep such ties in stored order, A before B.
    manager.addMarker(marker("B", Rational(10, 2)));
    manager.addMarker(marker("C", Rational(2, 1), MarkerType::standard, clip));
    manager.addMarker(marker("D", Rational(9, 1), MarkerType::duration));
    manager.addMarker(marker("E", Rational(-1, 1), MarkerType::chapter));

    EXPECT_EQ(names(manager.markers()), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(names(manager.sortedMarkers()), (std::vector<std::string>{"E", "C", "A", "B", "D"}));
    EXPECT_EQ(names(manager.timelineMarkers()), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(names(manager.markers(MarkerType::standard)), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(names(manager.markers(MarkerType::chapter)), (std::vector<std::string>{"E"}));
    EXPECT_EQ(names(manager.markers(clip)), (std::vector<std::string>{"C"}));

    // Both searches are strict: a marker exactly at the given time is neither next nor previous.
    // At 5 the next is D at 9 and the previous is C at 2, skipping A and B. Among ties, next gives
    // the first stored (A, from 3) and previous the last (B, from 6).
    struct Case {
        Rational time;
        const char* next;
        const char* previous;
    };
    const Case cases[] = {
        {Rational(-2, 1), "E", "none"}, {Rational(-1, 1), "C", "none"}, {Rational(3, 1), "A", "C"},
        {Rational(5, 1), "D", "C"},     {Rational(6, 1), "D", "B"},     {Rational(9, 1), "none", "B"},
        {Rational(99, 1), "none", "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.description());
        EXPECT_EQ(nameOf(manager.nextMarker(c.time)), c.next);
        EXPECT_EQ(nameOf(manager.previousMarker(c.time)), c.previous);
    }
}

// With nothing stored, the list queries return empty lists and the neighbour searches return no
// marker.
TEST(MarkerManager, EmptyManagerAnswersNothing) {
    MarkerManager manager;
    EXPECT_TRUE(manager.sortedMarkers().empty());
    EXPECT_TRUE(manager.timelineMarkers().empty());
    EXPECT_TRUE(manager.markers(MarkerType::standard).empty());
    EXPECT_TRUE(manager.markers(Uuid::random()).empty());
    EXPECT_FALSE(manager.nextMarker(Rational(0, 1)));
    EXPECT_FALSE(manager.previousMarker(Rational(0, 1)));
}

TEST(MarkerManager, UpdateAndRemoveAnnounceWhatTheyWrite) {
    MarkerManager manager;
    const auto first = marker("First", Rational(1, 1));
    manager.addMarker(first);
    manager.addMarker(marker("Second", Rational(2, 1)));
    int announcements = 0;
    auto c = manager.changed().connect([&](auto) { ++announcements; });

    // An argument of nullopt means "leave this field alone", so a call with four of them writes
    // nothing and stays silent. An unknown id is silent too, even when values are given.
    manager.updateMarker(first.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(announcements, 0);
    manager.updateMarker(Uuid::random(), "x", Color::red, "n", Rational(1, 1));
    EXPECT_EQ(announcements, 0);

    // Setting a duration also turns the standard marker into a duration marker, yet the two
    // changes count as one announcement.
    manager.updateMarker(first.id, std::nullopt, std::nullopt, std::nullopt, Rational(3, 1));
    EXPECT_EQ(announcements, 1);
    const auto& updated = manager.markers().front();
    EXPECT_EQ(updated.name, "First");
    EXPECT_EQ(updated.color, Color::blue);
    EXPECT_EQ(updated.markerType, MarkerType::duration);
    EXPECT_EQ(updated.duration, Rational(3, 1));

    // Name, color and notes are three fields, so the count goes from 1 to 4.
    manager.updateMarker(first.id, "Renamed", Color::pink, "note", std::nullopt);
    EXPECT_EQ(announcements, 4) << "one announcement per field written";
    EXPECT_EQ(manager.markers().front().notes, "note");

    EXPECT_FALSE(manager.removeMarker(Uuid::random()));
    EXPECT_EQ(announcements, 4);
    // Removal returns the marker it took out, with its current name, and announces once; the
    // unknown id before it returned nothing and announced nothing.
    EXPECT_EQ(nameOf(manager.removeMarker(first.id)), "Renamed");
    EXPECT_EQ(announcements, 5);
    EXPECT_EQ(names(manager.markers()), (std::vector<std::string>{"Second"}));
}

TEST(MarkerType, TextAndJsonAreTheCaseNames) {
    using CoreMediaPlus::enumFromJson;
    using CoreMediaPlus::enumToJson;
    using CoreMediaPlus::fromRawValue;
    // The match is exact: a capital letter or a leading space gives nullopt. Decoding from JSON
    // reports an unknown name by throwing instead.
    EXPECT_EQ(fromRawValue<MarkerType>("chapter"), MarkerType::chapter);
    EXPECT_EQ(fromRawValue<MarkerType>("Chapter"), std::nullopt);
    EXPECT_EQ(fromRawValue<MarkerType>(" duration"), std::nullopt);
    EXPECT_EQ(enumToJson(MarkerType::duration), nlohmann::json("duration"));
    EXPECT_EQ(enumFromJson<MarkerType>(nlohmann::json("standard")), MarkerType::standard);
    EXPECT_THROW(enumFromJson<MarkerType>(nlohmann::json("marker")), Platform::Core::Json::DecodeError);
}
