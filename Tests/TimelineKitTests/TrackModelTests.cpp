#include "ProjectModel/TrackData.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/VideoTrackModel.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using CoreMediaPlus::TrackType;

namespace {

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
    audio->setVolume(-1.0);
    EXPECT_EQ(audio->volume(), -1.0);
}
