// The timeline's clip queries next to a brute-force scan of the same clip store. No command-line
// tool edits an in-memory timeline, so the in-run comparison is the plain algorithm: clipsOnTrack as
// "filter the whole store by track, sort by start", clipAt as "walk the store, first clip of the track
// that contains the time". The timeline keeps a per-track order it rebuilds lazily after writes; the
// `AfterWrite` variants pay for that rebuild on every query (one clip moved before each query).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "ProjectModel/Sequence.h"
#include "TimelineKit/TimelineModel.h"

using TimelineKit::ClipModel;
using TimelineKit::Rational;
using TimelineKit::TimelineModel;
using TimelineKit::Uuid;

namespace {

// The timeline models belong to the main executor; the benchmark thread is it.
Platform::Core::RunLoop mainLoop;
const Platform::Core::MainExecutorScope mainExecutor(mainLoop);

constexpr int trackCount = 20;

struct Fixture {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    std::vector<Uuid> tracks;
    std::vector<std::shared_ptr<ClipModel>> clips;
    Rational end;
};

/// `clipCount` clips over 20 tracks, each track a row of abutting clips of 1 to 10 seconds on a 1/24 grid,
/// as an edited programme looks.
Fixture& fixture(std::int64_t clipCount) {
    static std::map<std::int64_t, Fixture> made;
    auto [entry, isNew] = made.try_emplace(clipCount);
    Fixture& f = entry->second;
    if (!isNew) return f;
    std::mt19937 random(1);
    std::vector<Rational> trackEnds(trackCount);
    for (int i = 0; i < trackCount; ++i) f.tracks.push_back(Uuid::random());
    for (std::int64_t i = 0; i < clipCount; ++i) {
        const auto track = static_cast<std::size_t>(i % trackCount);
        const Rational length(24 + static_cast<std::int64_t>(random() % 217), 24);
        auto clip = ClipModel::create(Uuid::random(), Uuid::random(), f.tracks[track], trackEnds[track],
                                      Rational::zero(), length);
        trackEnds[track] = trackEnds[track] + length;
        f.timeline->storeClip(clip);
        f.clips.push_back(std::move(clip));
    }
    f.end = *std::min_element(trackEnds.begin(), trackEnds.end());
    return f;
}

std::vector<Rational> queryTimes(const Fixture& f, std::size_t count) {
    std::mt19937 random(2);
    std::vector<Rational> times;
    const std::int64_t frames = f.end.numerator() * 24 / f.end.denominator();
    for (std::size_t i = 0; i < count; ++i) times.emplace_back(static_cast<std::int64_t>(random() % frames), 24);
    return times;
}

std::vector<std::shared_ptr<ClipModel>> bruteClipsOnTrack(const TimelineModel& t, const Uuid& track) {
    std::vector<std::shared_ptr<ClipModel>> result;
    for (const auto& [id, clip] : t.allClips())
        if (clip->trackID() == track) result.push_back(clip);
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a->startTime() < b->startTime(); });
    return result;
}

std::shared_ptr<ClipModel> bruteClipAt(const TimelineModel& t, const Rational& time, const Uuid& track) {
    for (const auto& [id, clip] : t.allClips()) {
        if (clip->trackID() == track && clip->startTime() <= time &&
            time < clip->startTime() + (clip->sourceOut() - clip->sourceIn()))
            return clip;
    }
    return nullptr;
}

// One iteration queries every one of the 20 tracks.
void ClipsOnTrack_Index(benchmark::State& state) {
    auto& f = fixture(state.range(0));
    for (auto _ : state)
        for (const auto& track : f.tracks) benchmark::DoNotOptimize(f.timeline->clipsOnTrack(track));
    state.SetItemsProcessed(state.iterations() * trackCount);
}

void ClipsOnTrack_BruteForce(benchmark::State& state) {
    auto& f = fixture(state.range(0));
    for (auto _ : state)
        for (const auto& track : f.tracks) benchmark::DoNotOptimize(bruteClipsOnTrack(*f.timeline, track));
    state.SetItemsProcessed(state.iterations() * trackCount);
}

void ClipAt_Index(benchmark::State& state) {
    auto& f = fixture(state.range(0));
    const auto times = queryTimes(f, 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.timeline->clipAt(times[i % times.size()], f.tracks[i % trackCount]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void ClipAt_BruteForce(benchmark::State& state) {
    auto& f = fixture(state.range(0));
    const auto times = queryTimes(f, 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bruteClipAt(*f.timeline, times[i % times.size()], f.tracks[i % trackCount]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Before each query one clip's start is nudged by a microsecond and back: the data stays the same, but
// the clip's track is marked stale, so the query first puts that track (1/20 of the clips) in order again.
void ClipAt_IndexAfterWrite(benchmark::State& state) {
    auto& f = fixture(state.range(0));
    const auto times = queryTimes(f, 1024);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& clip = f.clips[(i * 7919) % f.clips.size()];
        const Rational start = clip->startTime();
        clip->setStartTime(start + Rational(1, 1000000));
        clip->setStartTime(start);
        benchmark::DoNotOptimize(f.timeline->clipAt(times[i % times.size()], clip->trackID()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(ClipsOnTrack_Index)->Arg(10000);
BENCHMARK(ClipsOnTrack_BruteForce)->Arg(10000);
BENCHMARK(ClipAt_Index)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(ClipAt_BruteForce)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(ClipAt_IndexAfterWrite)->Arg(1000)->Arg(10000)->Arg(100000);

// Blade all on timelines with real tracks: 10 video and 10 audio tracks, each a row of abutting clips as
// above, cut at a time every track covers, so one blade all makes 20 splits (20 undo steps). Undo and
// redo are timed as the 20 steps one blade all recorded.
namespace {

struct BladeFixture {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Rational cutTime;
};

BladeFixture& bladeFixture(std::int64_t clipCount) {
    static std::map<std::int64_t, BladeFixture> made;
    auto [entry, isNew] = made.try_emplace(clipCount);
    BladeFixture& f = entry->second;
    if (!isNew) return f;
    TimelineModel::VideoTracks videoTracks;
    TimelineModel::AudioTracks audioTracks;
    std::vector<Uuid> tracks;
    for (int i = 0; i < trackCount / 2; ++i) {
        videoTracks.push_back(TimelineKit::VideoTrackModel::create(Uuid::random(), "V" + std::to_string(i + 1)));
        audioTracks.push_back(TimelineKit::AudioTrackModel::create(Uuid::random(), "A" + std::to_string(i + 1)));
        tracks.push_back(videoTracks.back()->id());
        tracks.push_back(audioTracks.back()->id());
    }
    f.timeline->setVideoTracks(std::move(videoTracks));
    f.timeline->setAudioTracks(std::move(audioTracks));
    std::mt19937 random(3);
    std::vector<Rational> trackEnds(trackCount);
    for (std::int64_t i = 0; i < clipCount; ++i) {
        const auto track = static_cast<std::size_t>(i % trackCount);
        const Rational length(24 + static_cast<std::int64_t>(random() % 217), 24);
        f.timeline->storeClip(ClipModel::create(Uuid::random(), Uuid::random(), tracks[track], trackEnds[track],
                                                Rational::zero(), length));
        trackEnds[track] = trackEnds[track] + length;
    }
    f.timeline->recalculateDuration();
    // Half-way into the shortest track, off the 1/24 grid so that no clip starts exactly there.
    const Rational shortest = *std::min_element(trackEnds.begin(), trackEnds.end());
    f.cutTime = shortest * Rational(1, 2) + Rational(1, 1000);
    return f;
}

void undoAll(TimelineModel& timeline) {
    while (timeline.undoManager().undo()) {
    }
}

void BladeAll(benchmark::State& state) {
    auto& f = bladeFixture(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.timeline->requestBladeAll(f.cutTime));
        state.PauseTiming();
        undoAll(*f.timeline);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// The plain algorithm for comparison: per track, the first clip of a whole-store walk that covers the
// time, then the same split request.
bool bladeAllByStoreScan(TimelineModel& timeline, const Rational& at) {
    std::vector<Uuid> trackIDs;
    for (const auto& track : timeline.videoTracks()) trackIDs.push_back(track->id());
    for (const auto& track : timeline.audioTracks()) trackIDs.push_back(track->id());
    bool didSplit = false;
    for (const auto& trackID : trackIDs) {
        if (const auto clip = bruteClipAt(timeline, at, trackID); clip && timeline.requestClipSplit(clip->id(), at))
            didSplit = true;
    }
    return didSplit;
}

void BladeAll_StoreScan(benchmark::State& state) {
    auto& f = bladeFixture(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bladeAllByStoreScan(*f.timeline, f.cutTime));
        state.PauseTiming();
        undoAll(*f.timeline);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

void BladeAll_Undo(benchmark::State& state) {
    auto& f = bladeFixture(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.timeline->requestBladeAll(f.cutTime);
        state.ResumeTiming();
        undoAll(*f.timeline);
    }
    state.SetItemsProcessed(state.iterations());
}

void BladeAll_Redo(benchmark::State& state) {
    auto& f = bladeFixture(state.range(0));
    f.timeline->requestBladeAll(f.cutTime);
    undoAll(*f.timeline);
    for (auto _ : state) {
        while (f.timeline->undoManager().redo()) {
        }
        state.PauseTiming();
        undoAll(*f.timeline);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BladeAll)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BladeAll_StoreScan)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BladeAll_Undo)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BladeAll_Redo)->Arg(1000)->Arg(10000)->Arg(100000);

// Ripple edits on the same kind of timeline (10 video and 10 audio tracks of abutting clips): an insert
// edit of two seconds at 0 on V1, and a ripple delete of V1's first clip. Plain, only V1 ripples (N/20
// clips move); `_AllTracks` has the other 19 tracks sync-locked, so every clip of the timeline moves and
// the ripple delete also cuts the closed span out of 19 tracks. Undo and redo are timed as the one step
// each edit records; the untimed part of each iteration puts the timeline back, so every iteration edits
// the same timeline.
namespace {

struct RippleFixture {
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
    Uuid target;
    TimelineKit::TrackIDSet otherTracks;
};

RippleFixture& rippleFixture(std::int64_t clipCount) {
    static std::map<std::int64_t, RippleFixture> made;
    auto [entry, isNew] = made.try_emplace(clipCount);
    RippleFixture& f = entry->second;
    if (!isNew) return f;
    TimelineModel::VideoTracks videoTracks;
    TimelineModel::AudioTracks audioTracks;
    std::vector<Uuid> tracks;
    for (int i = 0; i < trackCount / 2; ++i) {
        videoTracks.push_back(TimelineKit::VideoTrackModel::create(Uuid::random(), "V" + std::to_string(i + 1)));
        audioTracks.push_back(TimelineKit::AudioTrackModel::create(Uuid::random(), "A" + std::to_string(i + 1)));
        tracks.push_back(videoTracks.back()->id());
        tracks.push_back(audioTracks.back()->id());
    }
    f.timeline->setVideoTracks(std::move(videoTracks));
    f.timeline->setAudioTracks(std::move(audioTracks));
    std::mt19937 random(4);
    std::vector<Rational> trackEnds(trackCount);
    for (std::int64_t i = 0; i < clipCount; ++i) {
        const auto track = static_cast<std::size_t>(i % trackCount);
        const Rational length(24 + static_cast<std::int64_t>(random() % 217), 24);
        f.timeline->storeClip(ClipModel::create(Uuid::random(), Uuid::random(), tracks[track], trackEnds[track],
                                                Rational::zero(), length));
        trackEnds[track] = trackEnds[track] + length;
    }
    f.timeline->recalculateDuration();
    f.target = tracks.front();
    f.otherTracks = TimelineKit::TrackIDSet(tracks.begin() + 1, tracks.end());
    return f;
}

const Uuid benchAsset = Uuid::random();

template <bool allTracks>
bool insertAtZero(RippleFixture& f) {
    return f.timeline
        ->requestInsertEdit(benchAsset, f.target, Rational::zero(), Rational::zero(), Rational(2, 1),
                            allTracks ? f.otherTracks : TimelineKit::TrackIDSet{})
        .has_value();
}

template <bool allTracks>
bool rippleDeleteFirst(RippleFixture& f) {
    return f.timeline
        ->requestRippleDelete(f.timeline->clipsOnTrack(f.target).front()->id(),
                              allTracks ? f.otherTracks : TimelineKit::TrackIDSet{})
        .ok();
}

enum class Timed { edit, undo, redo };

/// Times the edit, its undo or its redo; each iteration leaves the timeline as it found it.
template <bool (*Edit)(RippleFixture&), Timed timed>
void RippleEdit(benchmark::State& state) {
    auto& f = rippleFixture(state.range(0));
    auto& history = f.timeline->undoManager();
    for (auto _ : state) {
        if (timed == Timed::edit) {
            benchmark::DoNotOptimize(Edit(f));
            state.PauseTiming();
            history.undo();
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            Edit(f);
            if (timed == Timed::redo) history.undo();
            state.ResumeTiming();
            benchmark::DoNotOptimize(timed == Timed::undo ? history.undo() : history.redo());
            if (timed == Timed::redo) {
                state.PauseTiming();
                history.undo();
                state.ResumeTiming();
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void ExportToSequence(benchmark::State& state) {
    auto& f = rippleFixture(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(f.timeline->exportToSequence());
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

#define RIPPLE_BENCHMARK(name, edit, timed) \
    BENCHMARK(RippleEdit<edit, timed>)->Name(name)->Arg(1000)->Arg(10000)->Arg(100000)
RIPPLE_BENCHMARK("InsertAtZero", insertAtZero<false>, Timed::edit);
RIPPLE_BENCHMARK("InsertAtZero_Undo", insertAtZero<false>, Timed::undo);
RIPPLE_BENCHMARK("InsertAtZero_Redo", insertAtZero<false>, Timed::redo);
RIPPLE_BENCHMARK("InsertAtZero_AllTracks", insertAtZero<true>, Timed::edit);
RIPPLE_BENCHMARK("InsertAtZero_AllTracks_Undo", insertAtZero<true>, Timed::undo);
RIPPLE_BENCHMARK("InsertAtZero_AllTracks_Redo", insertAtZero<true>, Timed::redo);
RIPPLE_BENCHMARK("RippleDelete", rippleDeleteFirst<false>, Timed::edit);
RIPPLE_BENCHMARK("RippleDelete_Undo", rippleDeleteFirst<false>, Timed::undo);
RIPPLE_BENCHMARK("RippleDelete_Redo", rippleDeleteFirst<false>, Timed::redo);
RIPPLE_BENCHMARK("RippleDelete_AllTracks", rippleDeleteFirst<true>, Timed::edit);
RIPPLE_BENCHMARK("RippleDelete_AllTracks_Undo", rippleDeleteFirst<true>, Timed::undo);
RIPPLE_BENCHMARK("RippleDelete_AllTracks_Redo", rippleDeleteFirst<true>, Timed::redo);
BENCHMARK(ExportToSequence)->Arg(1000)->Arg(10000)->Arg(100000);
