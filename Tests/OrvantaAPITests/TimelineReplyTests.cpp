// The text of GET "/timeline" is written without JSON values; it must be exactly what the JSON writer gives
// for the same members (key order, number forms, escapes), and refuse what the writer refuses.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/RemoteControl/TimelineReply.h"
#include "OrvantaAPI/RemoteControl/TimelineReplyFlight.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Task.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {
namespace {

using Json = Platform::Core::Json::Value;
using Platform::Core::Uuid;

Json clipValue(const TimelineReplyCopy::Clip& clip, bool video) {
    Json value = {{"id", clip.id.string()}, {"startTime", clip.startTime}, {"duration", clip.duration}};
    if (video) {
        value["sourceAssetID"] = clip.sourceAssetID.string();
        value["isEnabled"] = clip.isEnabled;
        value["speed"] = clip.speed;
    }
    return value;
}

Json tracksValue(const std::vector<TimelineReplyCopy::Track>& tracks, bool video) {
    Json result = Json::array();
    for (const auto& track : tracks) {
        Json clips = Json::array();
        for (const auto& clip : track.clips) clips.push_back(clipValue(clip, video));
        result.push_back({{"id", track.id.string()}, {"clips", std::move(clips)}});
    }
    return result;
}

Json replyValue(const TimelineReplyCopy& copy) {
    Json subtitles = Json::array();
    for (const auto& track : copy.subtitleTracks) {
        Json cues = Json::array();
        for (const auto& cue : track.cues)
            cues.push_back({{"id", cue.id.string()},
                            {"text", cue.text},
                            {"startTime", cue.startTime},
                            {"duration", cue.duration}});
        subtitles.push_back({{"id", track.id.string()}, {"name", track.name}, {"cues", std::move(cues)}});
    }
    return {{"duration", copy.duration},
            {"videoTracks", tracksValue(copy.videoTracks, true)},
            {"audioTracks", tracksValue(copy.audioTracks, false)},
            {"subtitleTracks", std::move(subtitles)}};
}

TEST(TimelineReply, TextIsTheJsonWritersForTheSameMembers) {
    TimelineReplyCopy copy;
    copy.duration = 1.0 / 3;
    // Numbers in every form the writer has: whole, short, repeating, tiny, huge, negative zero.
    const std::vector<double> numbers = {2.0, 0.1, 1.0 / 3, 1e-7, 1e21, -0.0, 12345678.875, 600.0 / 7};
    TimelineReplyCopy::Track video{Uuid::random(), {}};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        video.clips.push_back({Uuid::random(), Uuid::random(), numbers[i], numbers[(i + 1) % numbers.size()],
                               numbers[(i + 2) % numbers.size()], i % 2 == 0});
    copy.videoTracks = {video, {Uuid::random(), {}}};
    copy.audioTracks = {{Uuid::random(), {video.clips.front()}}};
    copy.subtitleTracks = {
        {Uuid::random(),
         "Names / \"quoted\"",
         {{Uuid::random(), "Line one\nand/or \"two\" \\ tab\t, é, 字, \x01", 1.5, 0.25}, {Uuid::random(), "", 0, 2}}},
        {Uuid::random(), "", {}}};

    EXPECT_EQ(timelineReplyText(copy)->view(), CommandBus::CommandSerializer::writeJson(replyValue(copy)));
    EXPECT_EQ(timelineReplyText(TimelineReplyCopy{})->view(), CommandBus::CommandSerializer::writeJson(replyValue({})));
}

TEST(TimelineReply, KeptTextFollowsTheTimelinesRevision) {
    TimelineReplyCopy copy;
    copy.videoTracks = {{Uuid::random(), {{Uuid::random(), Uuid::random(), 1, 2, 1, true}}}};
    TimelineReplyRevision revision;
    revision.duration = 3;
    revision.videoTracks = {{copy.videoTracks[0].id, 7}};
    revision.audioTracks = {{Uuid::random(), 0}};
    revision.subtitleTracks = {{Uuid::random(), "Subtitles", {{Uuid::random(), "Line", 0, 1}}}};

    const auto first = keepTimelineReplyText(revision, copy);
    EXPECT_EQ(first->view(), timelineReplyText(copy)->view());
    EXPECT_EQ(keptTimelineReplyText(revision), first) << "the same revision: the kept text, not a new one";
    // Anything the reply depends on makes another revision, which finds no text.
    for (const auto& change : std::vector<std::function<void(TimelineReplyRevision&)>>{
             [](auto& r) { r.duration = 4; }, [](auto& r) { r.videoTracks[0].clipsRevision = 8; },
             [](auto& r) { r.videoTracks[0].id = Uuid::random(); }, [](auto& r) { r.audioTracks.clear(); },
             [](auto& r) { std::swap(r.videoTracks, r.audioTracks); },
             [](auto& r) { r.subtitleTracks[0].cues[0].text = "Other line"; },
             [](auto& r) { r.subtitleTracks[0].name = "Renamed"; }}) {
        auto changed = revision;
        change(changed);
        EXPECT_EQ(keptTimelineReplyText(changed), nullptr);
    }
    EXPECT_EQ(keptTimelineReplyText(revision), first);
}

/// A request waiting for a flight's text: what it was answered, once it has been.
struct WaitingRequest {
    bool answered = false;
    std::shared_ptr<const Platform::Core::MappedText> text;
};

Platform::Core::Task<> waitFor(std::shared_ptr<TimelineReplyFlight> flight, Platform::Core::Executor& executor,
                               WaitingRequest& request) {
    request.text = co_await flight->text(executor);
    request.answered = true;
}

TimelineReplyRevision revisionOf(const TimelineReplyCopy& copy) {
    TimelineReplyRevision revision;
    for (const auto& track : copy.videoTracks) revision.videoTracks.push_back({track.id, 1});
    return revision;
}

TEST(TimelineReply, RequestsAtOneRevisionShareTheTextInFlight) {
    Platform::Core::RunLoop loop;
    TimelineReplyFlights flights;
    TimelineReplyCopy copy;
    copy.videoTracks = {{Uuid::random(), {{Uuid::random(), Uuid::random(), 1, 2, 1, true}}}};
    const auto revision = revisionOf(copy);

    auto writes = flights.take(revision);
    ASSERT_TRUE(writes.writer);
    auto waits = flights.take(revision);
    EXPECT_FALSE(waits.writer);
    EXPECT_FALSE(waits.kept);
    EXPECT_EQ(waits.flight, writes.flight);
    WaitingRequest waiting;
    Platform::Core::spawn(loop, waitFor(waits.flight, loop, waiting));
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.answered) << "nothing written yet";

    const auto text = writes.writer->write(copy);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->view(), timelineReplyText(copy)->view());
    loop.runUntilIdle();
    EXPECT_TRUE(waiting.answered);
    EXPECT_EQ(waiting.text, text) << "the writer's own text, not another";
    EXPECT_EQ(flights.take(revision).kept, text);

    // Another revision gets a flight of its own, even while the older one is still in flight.
    auto older = flights.take(revisionOf({.videoTracks = {{Uuid::random(), {}}}}));
    auto newer = flights.take(revisionOf({.videoTracks = {{Uuid::random(), {}}}}));
    EXPECT_TRUE(newer.writer);
    EXPECT_NE(newer.flight, older.flight);
}

// A flight that lands without a text (its writer failed, or went before writing) answers those waiting for
// it, and the next request writes anew.
TEST(TimelineReply, AFlightWithoutATextAnswersItsRequestsAndIsNotJoined) {
    TimelineReplyCopy notFinite;
    notFinite.duration = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::string, std::function<void(TimelineReplyTurn&)>>> failures{
        {"a text that cannot be written",
         [&](TimelineReplyTurn& turn) { EXPECT_FALSE(turn.writer->write(notFinite)); }},
        {"a writer gone before writing", [](TimelineReplyTurn& turn) { turn.writer.reset(); }},
    };
    for (const auto& [what, fail] : failures) {
        Platform::Core::RunLoop loop;
        TimelineReplyFlights flights;
        const auto revision = revisionOf({.videoTracks = {{Uuid::random(), {}}}});
        auto writes = flights.take(revision);
        auto waits = flights.take(revision);
        WaitingRequest waiting;
        Platform::Core::spawn(loop, waitFor(waits.flight, loop, waiting));
        loop.runUntilIdle();
        fail(writes);
        loop.runUntilIdle();
        EXPECT_TRUE(waiting.answered) << what;
        EXPECT_FALSE(waiting.text) << what;
        EXPECT_TRUE(writes.flight->failed()) << what;
        EXPECT_TRUE(flights.take(revision).writer) << what;
    }
}

// After an edit, a track whose clips did not change is neither copied nor written again: its text is taken from
// the kept reply. Of a track where a few clips changed, only those are copied and written, the others' text taken
// from the kept reply; where many changed, the track is written whole. Every reply is the one written from the
// timeline from scratch.
TEST(TimelineReply, WhatDidNotChangeIsTakenFromTheKeptReply) {
    using CoreMediaPlus::TrackType;
    using TimelineKit::Rational;
    // The live model and the copy are the main executor's, as the route has them.
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    auto timeline = TimelineKit::TimelineModel::create();
    const Uuid video = *timeline->requestTrackInsert(0, TrackType::video);
    const Uuid audio = *timeline->requestTrackInsert(0, TrackType::audio);
    const Uuid asset = Uuid::random();
    std::vector<Uuid> videoClips;
    for (int i = 0; i < 20; ++i) {
        videoClips.push_back(
            *timeline->requestAddClip(asset, video, Rational(2 * i, 1), Rational(0, 1), Rational(2, 1)));
        if (i % 4 == 0) timeline->requestAddClip(asset, audio, Rational(2 * i, 1), Rational(0, 1), Rational(2, 1));
    }
    const auto fromScratch = [&] { return std::string(timelineReplyText(copyForTimelineReply(*timeline))->view()); };
    keepTimelineReplyText(timelineReplyRevision(*timeline), copyForTimelineReply(*timeline));

    // How a track's text is made: taken whole from the kept reply, its clips in runs of which `written` are copied
    // and written anew, or written whole.
    constexpr int taken = -1, whole = -2;
    const struct {
        const char* edit;
        std::function<void()> apply;
        int video;
        int audio;
    } steps[] = {
        {"a track added", [&] { timeline->requestTrackInsert(1, TrackType::video); }, taken, taken},
        {"a video clip disabled", [&] { timeline->requestSetClipEnabled(videoClips[5], false); }, 1, taken},
        {"nothing changed since", [] {}, taken, taken},
        {"an audio clip added past the end",
         [&] { timeline->requestAddClip(asset, audio, Rational(80, 1), Rational(0, 1), Rational(2, 1)); }, taken, 1},
        {"a video clip deleted", [&] { timeline->requestClipDelete(videoClips[0]); }, 0, taken},
        // Two clips of the six on the audio track changed: a third of them, so that track is written whole.
        {"a blade through both tracks", [&] { timeline->requestBladeAll(Rational(17, 1)); }, 2, whole},
        {"a video clip moved past the others",
         [&] { timeline->requestClipMove(videoClips[3], video, Rational(90, 1)); }, 1, taken},
        {"most audio clips disabled",
         [&] {
             for (const auto& clip : timeline->clipsOnTrack(audio)) timeline->requestSetClipEnabled(clip->id(), false);
         },
         taken, whole},
    };
    const auto track = [](const std::vector<TimelineReplyCopy::Track>& tracks, const Uuid& id) {
        return *std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.id == id; });
    };
    for (const auto& step : steps) {
        step.apply();
        const auto copy = copyForTimelineReply(*timeline, keptTimelineReply());
        for (const auto& [made, expected] : {std::pair{track(copy.videoTracks, video), step.video},
                                             std::pair{track(copy.audioTracks, audio), step.audio}}) {
            EXPECT_EQ(!made.earlierText.empty(), expected == taken) << step.edit;
            EXPECT_EQ(!made.runs.empty(), expected >= 0) << step.edit;
            if (expected >= 0) {
                EXPECT_EQ(made.clips.size(), std::size_t(expected)) << step.edit;
            }
            if (expected == taken) {
                EXPECT_TRUE(made.clips.empty()) << step.edit;
            }
        }
        EXPECT_EQ(keepTimelineReplyText(timelineReplyRevision(*timeline), copy)->view(), fromScratch()) << step.edit;
    }
}

// Of a track where a few clips changed, the others' text is taken from the kept reply without walking the track:
// each changed clip is put among the unchanged ones by their starts and ids. A clip taken out and another put at its
// very place, and random edits on a timeline whose clip index is kept in chunks of four (so that every edit meets
// several), each give the reply written from scratch.
TEST(TimelineReply, ChangedClipsArePutAmongTheKeptOnesInOrder) {
    using CoreMediaPlus::TrackType;
    using TimelineKit::Rational;
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    auto timeline = TimelineKit::TimelineModel::create(4);
    const Uuid asset = Uuid::random();
    const Uuid tracks[] = {*timeline->requestTrackInsert(0, TrackType::video),
                           *timeline->requestTrackInsert(0, TrackType::audio)};
    for (int i = 0; i < 60; ++i)
        for (const auto& track : tracks)
            timeline->requestAddClip(asset, track, Rational(2 * i, 1), Rational(0, 1), Rational(2, 1));
    const auto fromScratch = [&] { return std::string(timelineReplyText(copyForTimelineReply(*timeline))->view()); };
    // The reply made against the kept one, kept in turn; how many tracks were made of runs.
    int trackRuns = 0;
    const auto replyAgainstKept = [&] {
        const auto copy = copyForTimelineReply(*timeline, keptTimelineReply());
        for (const auto* made : {&copy.videoTracks, &copy.audioTracks})
            for (const auto& track : *made) trackRuns += track.runs.empty() ? 0 : 1;
        return std::string(keepTimelineReplyText(timelineReplyRevision(*timeline), copy)->view());
    };
    keepTimelineReplyText(timelineReplyRevision(*timeline), copyForTimelineReply(*timeline));

    // A clip taken out and another at its very place (same start, same length): only its id tells them apart.
    const auto replaced = timeline->clipAt(Rational(21, 1), tracks[0]);
    ASSERT_TRUE(replaced);
    timeline->requestClipDelete(replaced->id());
    timeline->requestAddClip(asset, tracks[0], Rational(20, 1), Rational(0, 1), Rational(2, 1));
    EXPECT_EQ(replyAgainstKept(), fromScratch());
    EXPECT_EQ(trackRuns, 1);

    std::mt19937 random(68);
    const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const auto someClip = [&](const Uuid& track) -> std::shared_ptr<TimelineKit::ClipModel> {
        const auto clips = timeline->clipsOnTrack(track);
        return clips.empty() ? nullptr : clips[std::size_t(pick(int(clips.size())))];
    };
    for (int step = 0; step < 300; ++step) {
        const Uuid& track = tracks[pick(2)];
        const Rational at(pick(260), 2);
        const int edits = 1 + pick(3);  // several edits between two replies now and then
        for (int e = 0; e < edits; ++e) {
            const auto clip = someClip(track);
            switch (pick(9)) {
            case 0:
                timeline->requestAddClip(asset, track, at, Rational(0, 1), Rational(1 + pick(4), 1));
                break;
            case 1:
                if (clip) timeline->requestClipDelete(clip->id());
                break;
            case 2:
                if (clip) timeline->requestClipMove(clip->id(), tracks[pick(2)], at);
                break;
            case 3:
                timeline->requestBladeAll(at);
                break;
            case 4:
                if (clip) timeline->requestSetClipEnabled(clip->id(), !clip->isEnabled());
                break;
            case 5:
                if (clip)
                    timeline->requestClipResize(clip->id(), CoreMediaPlus::TrimEdge::trailing,
                                                clip->endTime() + Rational(1, 2));
                break;
            case 6:
                if (clip && pick(8) == 0) timeline->requestRippleDelete(clip->id(), {});
                break;
            case 7:
                timeline->undoManager().undo();
                break;
            default:
                timeline->undoManager().redo();
                break;
            }
        }
        ASSERT_EQ(replyAgainstKept(), fromScratch()) << "step " << step;
    }
    EXPECT_GT(trackRuns, 100);  // most replies were made of runs, as after an edit in the editor
}

TEST(TimelineReply, RefusesWhatTheWriterRefuses) {
    TimelineReplyCopy notFinite;
    notFinite.duration = std::numeric_limits<double>::infinity();
    EXPECT_ANY_THROW(timelineReplyText(notFinite));

    TimelineReplyCopy notUtf8;
    notUtf8.subtitleTracks = {{Uuid::random(), "bad \xff\xfe name", {}}};
    EXPECT_ANY_THROW(timelineReplyText(notUtf8));
}

}  // namespace
}  // namespace OrvantaAPI
