/*
 * Draws random arguments for edit requests and builds the random timelines those requests run on.
 * The pickers read the timeline's present state at each call, so they follow whatever earlier
 * edits left behind, and now and then they return an id the timeline does not know. Registrations
 * collect in one map by group name, which the first request for the table flattens into a fixed
 * list. Apart from new ids, the choices draw from the caller's generator, so the order of the
 * draws is part of what a seed reproduces.
 */
#include "RandomEdits.h"

#include <array>
#include <map>
#include <string>

namespace TimelineKitTesting {

using namespace TimelineKit;

namespace {

std::vector<Uuid> videoAndAudioTrackIDs(const TimelineModel& timeline) {
    std::vector<Uuid> ids;
    for (const auto& track : timeline.videoTracks()) ids.push_back(track->id());
    for (const auto& track : timeline.audioTracks()) ids.push_back(track->id());
    return ids;
}

}  // namespace

bool RandomEditContext::chance(double probability) { return std::bernoulli_distribution(probability)(random); }

// The distribution needs low <= high, so a caller picking an index must rule out an empty list
// first: zero items would ask for between(0, -1).
std::int64_t RandomEditContext::between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

Uuid RandomEditContext::anyClipID() {
    const auto tracks = videoAndAudioTrackIDs(*timeline);
    if (chance(0.05) || tracks.empty()) return Uuid::random();
    const auto clips = timeline->clipsOnTrack(tracks[static_cast<std::size_t>(between(0, std::ssize(tracks) - 1))]);
    // An empty track also gives an unknown id, so the share of unknown ids grows beyond one in
    // twenty as edits clear tracks.
    if (clips.empty()) return Uuid::random();
    return clips[static_cast<std::size_t>(between(0, std::ssize(clips) - 1))]->id();
}

Uuid RandomEditContext::anyTrackID() {
    const auto tracks = videoAndAudioTrackIDs(*timeline);
    if (chance(0.05) || tracks.empty()) return Uuid::random();
    // Drawn only after the unknown id was passed over, so about 0.95 * 0.03 = 2.9% of calls give
    // an id that exists but belongs to a subtitle track.
    if (chance(0.03) && !timeline->subtitleTracks().empty()) return timeline->subtitleTracks().front()->id();
    return tracks[static_cast<std::size_t>(between(0, std::ssize(tracks) - 1))];
}

Rational RandomEditContext::anyTime() { return quarters(between(-4, 120)); }

Rational RandomEditContext::timeNear(const ClipModel& clip) {
    // Values 3 to 5 fall to the default, so half the draws aim inside the clip and one in six each
    // at its start, its end or anywhere.
    switch (between(0, 5)) {
    case 0:
        return clip.startTime();
    case 1:
        return clip.endTime();
    case 2:
        return anyTime();
    default: {
        // a quarter-second point inside, or a 1/600 second in from the start when the clip is shorter
        const Rational scaled = clip.duration() * Rational(4, 1);
        // Whole quarter seconds in the clip: 2 s scales to 8, so the offset is 1 to 7 quarters and
        // misses both edges. Below half a second the count is 0 or 1 and between(1, inside - 1)
        // would have no range, hence the 1/600.
        const std::int64_t inside =
            scaled.isValid() && scaled.numerator() > 0 ? scaled.numerator() / scaled.denominator() : 0;
        return inside > 1 ? clip.startTime() + quarters(between(1, inside - 1)) : clip.startTime() + Rational(1, 600);
    }
    }
}

Rational RandomEditContext::anyLength() { return quarters(between(-4, 32)); }

TrackIDSet RandomEditContext::anyTrackSet() {
    TrackIDSet set;
    // One draw per track whatever the outcome; with four tracks the set stays empty about 13% of
    // the time (0.6 to the fourth power), before the unknown id is considered.
    for (const auto& id : videoAndAudioTrackIDs(*timeline))
        if (chance(0.4)) set.insert(id);
    if (chance(0.05)) set.insert(Uuid::random());
    return set;
}

namespace {

// A function-local static is built on first use, so registrations at namespace scope can run in
// any order across files and still find the map ready.
std::map<std::string, std::vector<RandomEdit>>& registeredGroups() {
    static std::map<std::string, std::vector<RandomEdit>> groups;
    return groups;
}

}  // namespace

const std::vector<RandomEdit>& randomEdits() {
    // Copied out of the map once; a group registered after the first call would not reach the
    // table.
    static const std::vector<RandomEdit> table = [] {
        std::vector<RandomEdit> all;
        for (const auto& [group, edits] : registeredGroups()) all.insert(all.end(), edits.begin(), edits.end());
        return all;
    }();
    return table;
}

RandomEditRegistration::RandomEditRegistration(std::vector<RandomEdit> edits, std::string group) {
    // Registrations that share a group name append to one list in the order they run, which across
    // files is not fixed. A group name of its own for each file keeps the table's order stable.
    auto& registered = registeredGroups()[std::move(group)];
    for (auto& edit : edits) registered.push_back(std::move(edit));
}

std::shared_ptr<TimelineModel> makeRandomTimeline(std::mt19937_64& random, std::size_t chunkCapacity) {
    auto timeline = TimelineModel::create(chunkCapacity);
    std::vector<Uuid> tracks;
    TimelineModel::VideoTracks video;
    TimelineModel::AudioTracks audio;
    for (int i = 1; i <= 2; ++i) {
        video.push_back(VideoTrackModel::create(Uuid::random(), "V" + std::to_string(i)));
        audio.push_back(AudioTrackModel::create(Uuid::random(), "A" + std::to_string(i)));
        tracks.push_back(video.back()->id());
        tracks.push_back(audio.back()->id());
    }
    // After the loop back() is V2 and A2, and the vectors are moved away just below, so both
    // settings must be made here. V2 still receives clips, which puts some on a locked track.
    video.back()->setLocked(true);
    audio.back()->setVolume(0.5);
    timeline->setVideoTracks(std::move(video));
    timeline->setAudioTracks(std::move(audio));
    timeline->setSubtitleTracks({SubtitleTrackModel::create(Uuid::random(), "Subtitles")});
    // Markers and cues for the marker and subtitle edits to remove (ids only: the random stream is untouched).
    timeline->subtitleTracks().front()->setMuted(true);
    // Cues run 0 to 1.5 s, 2 to 3.5 s and 4 to 5.5 s, so they leave half-second gaps; markers sit
    // at the cue starts.
    for (std::int64_t i = 0; i < 3; ++i) {
        timeline->markerManager().addMarker(TimelineMarker(Uuid::random(), "M" + std::to_string(i), quarters(i * 8),
                                                           std::nullopt, MarkerType::standard,
                                                           TimelineMarker::Color::blue, ""));
        timeline->subtitleTracks().front()->addCue(SubtitleCue(Uuid::random(), "Cue " + std::to_string(i),
                                                               quarters(i * 8), quarters(i * 8 + 6),
                                                               SubtitleStyle::defaultStyle()));
    }

    RandomEditContext context(timeline, random);
    constexpr std::array speeds{1.0, 1.0, 1.0, 2.0, 0.5, 1.5, 1.0 / 3.0};
    for (int i = 0; i < 12; ++i) {
        // Each draw is its own statement, which fixes their order for a given seed. Starts reach
        // 25 s, source points 10 s, and lengths run from 0.25 to 8 s, so no clip begins with an
        // empty source range.
        const Rational start = quarters(context.between(0, 100));
        const Rational sourceIn = quarters(context.between(0, 40));
        const Rational length = quarters(context.between(1, 32));
        // The remainder deals the twelve clips out in turn to V1, A1, V2 and A2, three each.
        auto clip =
            ClipModel::create(Uuid::random(), Uuid::random(), tracks[static_cast<std::size_t>(i) % tracks.size()],
                              start, sourceIn, sourceIn + length);
        clip->setSpeed(speeds[static_cast<std::size_t>(context.between(0, speeds.size() - 1))]);
        if (context.chance(0.15)) clip->setEnabled(false);
        if (context.chance(0.15))
            clip->setSpeedRamp(CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, length.seconds() * 2.0));
        timeline->storeClip(std::move(clip));
    }
    timeline->recalculateDuration();
    return timeline;
}

}  // namespace TimelineKitTesting
