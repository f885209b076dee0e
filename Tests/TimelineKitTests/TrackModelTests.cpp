/*
 * Builds video, audio and subtitle track models, on their own and inside a timeline, and reads
 * back what they hold. A model comes from an id and a name or from a stored record, and carries
 * header values (name, muted, locked) that are handled the same way for each kind; audio adds
 * volume, pan and solo. The timeline test inserts one track of each kind and looks them up by id,
 * and the last test listens to the signal that the header setters fire.
 */
#include "ProjectModel/TrackData.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace TimelineKit;
using CoreMediaPlus::TrackType;

namespace {

// Draws a new random id on each call, so a test has to keep the returned record to compare ids
// with it.
ProjectModel::TrackData record(TrackType type, bool muted, bool locked) {
    return ProjectModel::TrackData(Uuid::random(), "Stored", type, {}, muted, locked);
}

}  // namespace

TEST(TrackModels, NewTracksHaveTheDefaults) {
    const Uuid id = Uuid::random();
    const auto audio = AudioTrackModel::create(id, "A1");
    EXPECT_EQ(audio->id(), id);
    EXPECT_EQ(audio->name(), "A1");
    EXPECT_FALSE(audio->isMuted() || audio->isLocked() || audio->isSolo());
    EXPECT_EQ(audio->volume(), 1.0);
    EXPECT_EQ(audio->pan(), 0.0);
    const auto video = VideoTrackModel::create(id, "");
    EXPECT_EQ(video->name(), "");
    EXPECT_FALSE(video->isMuted() || video->isLocked());
}

TEST(TrackModels, BuiltFromAStoredTrackRecord) {
    struct Case {
        const char* name;
        TrackType type;
        bool muted;
        bool locked;
    };
    const Case cases[] = {
        {"muted and locked", TrackType::audio, true, true},
        {"plain", TrackType::video, false, false},
        {"record of another kind", TrackType::subtitle, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = record(c.type, c.muted, c.locked);
        // Both models are built from the same record whatever its type: the third case turns a
        // subtitle record into a video and an audio model, so create does not refuse a record of
        // another kind.
        const auto video = VideoTrackModel::create(stored);
        EXPECT_EQ(video->id(), stored.id);
        EXPECT_EQ(video->name(), "Stored");
        EXPECT_EQ(video->isMuted(), c.muted);
        EXPECT_EQ(video->isLocked(), c.locked);
        const auto audio = AudioTrackModel::create(stored);
        EXPECT_EQ(audio->id(), stored.id);
        EXPECT_EQ(audio->isMuted(), c.muted);
        EXPECT_EQ(audio->isLocked(), c.locked);
        EXPECT_FALSE(audio->isSolo()) << "the record carries no mixer settings";
        EXPECT_EQ(audio->volume(), 1.0);
        EXPECT_EQ(audio->pan(), 0.0);
    }
}

TEST(TrackModels, MixerValuesAreStoredUnclamped) {
    auto audio = AudioTrackModel::create(Uuid::random(), "A1");
    audio->setVolume(3.5);
    audio->setPan(7.0);
    EXPECT_EQ(audio->volume(), 3.5);
    EXPECT_EQ(audio->pan(), 7.0);
    // Negative values pass through too, so a reader of volume() cannot rely on it being zero or
    // more.
    audio->setVolume(-1.0);
    EXPECT_EQ(audio->volume(), -1.0);
}

TEST(TrackModels, TheTimelineFindsEveryKindOfTrackByID) {
    const auto timeline = TimelineModel::create();
    const auto video = *timeline->requestTrackInsert(0, TrackType::video);
    // Both inserts ask for index 0, yet the walk at the end of the test meets video before audio,
    // so the later insert does not push the video track back.
    const auto audio = *timeline->requestTrackInsert(0, TrackType::audio);
    const auto subtitle = timeline->requestAddSubtitleTrack("Subtitles");

    struct Case {
        const char* name;
        Uuid id;
        // The kind findTrack must report; empty when no track has the id.
        std::optional<TrackType> anyKind;
        // False for the subtitle track, which findTrack reaches but the two media track lookups do
        // not.
        bool holdsClips;
    };
    const Case cases[] = {
        {"video", video, TrackType::video, true},
        {"audio", audio, TrackType::audio, true},
        {"subtitle", subtitle, TrackType::subtitle, false},
        {"unknown", Uuid::random(), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackModel* found = timeline->findTrack(c.id);
        // Comparing presence first, and leaving the test on a mismatch, guarantees that anyKind
        // has a value wherever it is dereferenced below.
        ASSERT_EQ(found != nullptr, c.anyKind.has_value());
        if (found) {
            EXPECT_EQ(found->id(), c.id);
            EXPECT_EQ(found->type(), *c.anyKind);
        }
        EXPECT_EQ(timeline->findMediaTrack(c.id) != nullptr, c.holdsClips);
        int visits = 0;
        // The visitor counts a call when the track it gets has the requested id, so a wrong track,
        // a missed call or a second call would each spoil the count.
        EXPECT_EQ(timeline->visitMediaTrack(c.id, [&](const auto& track) { visits += track->id() == c.id; }),
                  c.holdsClips);
        EXPECT_EQ(visits, c.holdsClips ? 1 : 0);
    }

    std::vector<TrackType> order;
    timeline->forEachTrack([&](const auto& track) { order.push_back(track->type()); });
    EXPECT_EQ(order, (std::vector{TrackType::video, TrackType::audio, TrackType::subtitle}));
    EXPECT_EQ(timeline->trackCount(), 3u);
}

TEST(TrackModels, HeaderSettersAnnounceOnceWhateverTheKind) {
    const std::shared_ptr<TrackModel> tracks[] = {VideoTrackModel::create(Uuid::random(), "V1"),
                                                  AudioTrackModel::create(Uuid::random(), "A1"),
                                                  SubtitleTrackModel::create(Uuid::random(), "S1")};
    for (const auto& track : tracks) {
        std::vector<TrackModel::Property> heard;
        // Declared after the vector, so it is destroyed before the vector its handler writes to.
        auto connection = track->changed().connect([&](TrackModel::Property p) { heard.push_back(p); });
        track->setName("Renamed");
        // Setting the name it already has must stay silent: four setter calls give three
        // announcements.
        track->setName("Renamed");
        track->setMuted(true);
        track->setLocked(true);
        EXPECT_EQ(heard, (std::vector{TrackModel::Property::name, TrackModel::Property::isMuted,
                                      TrackModel::Property::isLocked}));
        EXPECT_EQ(track->name(), "Renamed");
    }
}
