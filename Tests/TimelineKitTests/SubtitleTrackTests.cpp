/*
 * Checks a subtitle track's cue list directly, with no timeline or undo involved: which cue is
 * found at a time, how updates and removals change the stored order, and how many change signals
 * they send. The helpers build cues in the default style and turn a lookup result into text, with
 * "none" for no cue. The last test fixes the default style and the reading of enum values from
 * strings.
 */
#include "TimelineKit/SubtitleTrackModel.h"

#include <gtest/gtest.h>

using namespace TimelineKit;

namespace {

// Each call makes a new id, so a test that later updates or removes a cue has to keep the one
// returned.
SubtitleCue cue(const char* text, Rational start, Rational end) {
    return SubtitleCue(Uuid::random(), text, start, end, SubtitleStyle::defaultStyle());
}

std::string textOf(const std::optional<SubtitleCue>& c) { return c ? c->text : "none"; }

}  // namespace

TEST(SubtitleTrackModel, CueQueriesAsATable) {
    auto track = SubtitleTrackModel::create(Uuid::random(), "Subtitles");
    EXPECT_FALSE(track->isMuted());
    EXPECT_FALSE(track->isLocked());
    // Stored order A, B, C, D: A and B overlap, C starts with B, D ends before it starts.
    track->addCue(cue("A", Rational(1, 1), Rational(5, 1)));
    track->addCue(cue("B", Rational(3, 1), Rational(4, 1)));
    track->addCue(cue("C", Rational(3, 1), Rational(7, 1)));
    track->addCue(cue("D", Rational(9, 1), Rational(8, 1)));

    // B and C both start at 3 s and keep their stored order.
    std::vector<std::string> sorted;
    for (const auto& c : track->sortedCues()) sorted.push_back(c.text);
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "B", "C", "D"}));

    struct Case {
        Rational time;
        const char* expected;
    };
    // A cue includes its start but not its end, and the first stored match wins. At 7/2 A, B and C
    // all match, so A is found; at 5 A has just ended and C is found; at 7 C has ended too. 17/2
    // lies between D's reversed times and finds nothing.
    const Case cases[] = {
        {Rational(1, 1), "A"},    {Rational(7, 2), "A"},     {Rational(5, 1), "C"},
        {Rational(7, 1), "none"}, {Rational(17, 2), "none"}, {Rational(1, 2), "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(track->cue(c.time)), c.expected) << "at " << c.time;
}

TEST(SubtitleTrackModel, UpdateKeepsThePlaceAndAnnouncesEachField) {
    auto track = SubtitleTrackModel::create(Uuid::random(), "Subtitles");
    const auto first = cue("one", Rational(0, 1), Rational(2, 1));
    track->addCue(first);
    track->addCue(cue("two", Rational(5, 1), Rational(6, 1)));
    int announcements = 0;
    auto c = track->changed().connect([&](auto) { ++announcements; });

    // An empty argument leaves its field as it is, so only the end time changes and one signal is
    // sent.
    track->updateCue(first.id, std::nullopt, std::nullopt, Rational(-1, 1), std::nullopt);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(track->cues().front().duration(), Rational(-1, 1));
    EXPECT_FALSE(track->cue(Rational(0, 1))) << "a cue ending before it starts is never shown";

    // All four fields are given, so four more signals bring the count from 1 to 5.
    track->updateCue(
        first.id, "uno", Rational(10, 1), Rational(11, 1),
        SubtitleStyle("Mono", 12, {1, 0, 0, 1}, SubtitlePosition::top, SubtitleAlignment::left, true, false));
    EXPECT_EQ(announcements, 5);
    EXPECT_EQ(track->cues().front().text, "uno") << "the cue keeps its place";
    // The new start at 10 s is later than the 5 s of "two", so the cue is last by time although
    // still first in storage.
    EXPECT_EQ(track->sortedCues().back().text, "uno");
    EXPECT_FALSE(track->cues().front().style.backgroundColor.has_value());

    // An unknown id changes nothing and sends no signal, for updates and removals alike.
    track->updateCue(Uuid::random(), "x", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(track->removeCue(Uuid::random()));
    EXPECT_EQ(announcements, 5);
    EXPECT_EQ(textOf(track->removeCue(first.id)), "uno");
    EXPECT_EQ(announcements, 6);
}

TEST(SubtitleStyle, DefaultHasABlackBoxAtSixtyPercent) {
    const auto& style = SubtitleStyle::defaultStyle();
    // Both calls return a reference to the same shared object.
    EXPECT_EQ(&style, &SubtitleStyle::defaultStyle());
    EXPECT_EQ(style.fontName, "Helvetica Neue");
    EXPECT_EQ(style.fontSize, 24);
    EXPECT_EQ(style.textColor.a, 1.0);
    ASSERT_TRUE(style.backgroundColor.has_value());
    EXPECT_EQ(style.backgroundColor->r, 0.0);
    EXPECT_EQ(style.backgroundColor->a, 0.6);
    EXPECT_EQ(style.position, SubtitlePosition::bottom);
    EXPECT_EQ(style.alignment, SubtitleAlignment::center);
    EXPECT_FALSE(style.isBold || style.isItalic);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<SubtitlePosition>("center"), SubtitlePosition::center);
    // The spelling must match exactly, capitals included.
    EXPECT_EQ(CoreMediaPlus::fromRawValue<SubtitleAlignment>("Center"), std::nullopt);
}
