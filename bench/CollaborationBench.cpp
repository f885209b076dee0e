// collaboration-bench: the figures of live collaboration.
//
//   collaboration-bench trace <file>   writes the editing trace: 259,778 single-element inserts and deletes
//                                      at positions, typing-like (runs of inserts with jumps, back-spacing)
//   collaboration-bench rga <file>     replays the trace on RGASequence as a local editor does (each insert
//                                      names the element before its position, each delete the element at it)
//                                      and prints the time and the final length
//   collaboration-bench relay          two headless engines connected through a relay on 127.0.0.1: latency
//                                      of single clip adds (one at a time, until the other engine shows it)
//                                      and throughput of a burst of 10,000 adds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "CollaborationKit/RGASequence.h"
#include "OrvantaAPI/Facades/CollaborationAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Support/WebSocketRelay.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using Clock = std::chrono::steady_clock;
// Deletes count towards this total as well as inserts, so the sequence left at the end is shorter,
// roughly three quarters of it.
constexpr std::size_t traceLength = 259'778;

// The position counts the elements present just before this operation, so a trace only makes sense
// replayed from the start and in order.
struct TraceOp {
    bool isDelete;
    std::int64_t position;
};

// The fixed seed gives the same trace on every call. Throughout, the cursor stays between 0 and
// the length, which keeps each position valid at its turn.
std::vector<TraceOp> makeTrace() {
    std::mt19937_64 random(4);
    std::vector<TraceOp> ops;
    ops.reserve(traceLength);
    std::int64_t length = 0;
    std::int64_t cursor = 0;
    while (ops.size() < traceLength) {
        // About one step in 40 jumps first. The modulus is length + 1 because the cursor may also
        // land after the last element.
        if (length > 0 && random() % 40 == 0)
            cursor = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(length + 1));
        // Back-spacing removes the element before the cursor, so it needs a cursor above 0: at 5
        // it deletes element 4 and leaves the cursor at 4.
        if (length > 0 && cursor > 0 && random() % 8 == 0) {
            ops.push_back({true, --cursor});  // back-space
            --length;
        } else {
            // The cursor steps past the new element, so a run begun at 7 inserts at 7, 8, 9.
            ops.push_back({false, cursor++});
            ++length;
        }
    }
    return ops;
}

int writeTrace(const char* path) {
    std::ofstream out(path);
    for (const auto& op : makeTrace()) out << (op.isDelete ? 'd' : 'i') << ' ' << op.position << '\n';
    return out ? 0 : 1;
}

// The whole file is parsed before the clock starts, so reading it stays out of the figure.
int replayOnRGA(const char* path) {
    std::ifstream in(path);
    std::vector<TraceOp> ops;
    char kind;
    std::int64_t position;
    while (in >> kind >> position) ops.push_back({kind == 'd', position});
    const CollaborationKit::Uuid site = CollaborationKit::Uuid::random();
    CollaborationKit::RGASequence<char> sequence;
    // Incremented before each insert, so identifiers start at 1 and never repeat under the single
    // site. Deletes use no number.
    std::uint64_t clock = 0;
    const auto start = Clock::now();
    for (const auto& op : ops) {
        if (op.isDelete) {
            // The dereference relies on the position being in range, which holds for traces from
            // makeTrace.
            sequence.remove(*sequence.identifier(op.position));
        } else {
            // An insert at 0 has no parent; one at 5 goes after element 4. The lookup is part of
            // the timed work.
            const auto parent = op.position == 0 ? std::nullopt : sequence.identifier(op.position - 1);
            sequence.insert({site, ++clock}, parent, 'x');
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("orvanta RGASequence: %zu ops in %.1f ms (%.0f ops/s), final length %zu\n", ops.size(), ms,
                static_cast<double>(ops.size()) / (ms / 1000.0), sequence.count());
    return 0;
}

int relayRoundTrips() {
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope(loop);
    Platform::Core::Log::Capture quiet;
    const OrvantaAPI::OrvantaEngineOptions options{.audioDevice =
                                                       Platform::Audio::AudioOutputOptions::Device::nullSink};
    auto a = OrvantaAPI::OrvantaEngine::make("A", options);
    auto b = OrvantaAPI::OrvantaEngine::make("B", options);
    {
        TestSupport::WebSocketRelay relay;
        a->collaboration().startSession("127.0.0.1", relay.port());
        b->collaboration().startSession("127.0.0.1", relay.port());
        // Connecting both sides first keeps session set-up out of the latencies.
        loop.runUntil([&] {
            return a->collaboration().activeSession()->isConnected() &&
                   b->collaboration().activeSession()->isConnected();
        });
        const auto track = *OrvantaAPI::liveTimeline(*a).requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        // B must show the track before timing starts, or the first add would also pay for the
        // track's trip.
        loop.runUntil([&] { return OrvantaAPI::liveTimeline(*b).videoTracks().size() == 1; });
        const auto asset = CollaborationKit::Uuid::random();

        std::vector<double> latencies;
        // Clip i sits at time i with length 1, so neighbours touch without overlapping.
        for (int i = 0; i < 2000; ++i) {
            const auto start = Clock::now();
            OrvantaAPI::liveTimeline(*a).requestAddClip(asset, track, CoreMediaPlus::Rational(i, 1),
                                                        CoreMediaPlus::Rational(0, 1), CoreMediaPlus::Rational(1, 1));
            // One edit is under way at a time, so B reaching i + 1 clips means this very add
            // arrived.
            loop.runUntil(
                [&] { return OrvantaAPI::liveTimeline(*b).allClips().size() == static_cast<std::size_t>(i + 1); });
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        // Sorted, the 2,000 samples give the median at index 1000 and p99 at index 1980.
        std::sort(latencies.begin(), latencies.end());
        std::printf("edit to other engine, one at a time: median %.0f us, p99 %.0f us (2,000 clip adds)\n",
                    latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);

        constexpr int burst = 10'000;
        const auto start = Clock::now();
        // Starting at 3000 keeps the burst clear of the earlier clips, which end at 2000.
        for (int i = 0; i < burst; ++i)
            OrvantaAPI::liveTimeline(*a).requestAddClip(asset, track, CoreMediaPlus::Rational(3000 + i, 1),
                                                        CoreMediaPlus::Rational(0, 1), CoreMediaPlus::Rational(1, 1));
        const auto queued = Clock::now();
        // B still holds the 2,000 clips of the latency loop, so the target is 12,000; changing
        // that loop's count means changing this one.
        loop.runUntil(
            [&] { return OrvantaAPI::liveTimeline(*b).allClips().size() == static_cast<std::size_t>(2000 + burst); },
            std::chrono::minutes(5));
        // Measured from the first request, so it includes the time to make the adds: the two
        // printed durations overlap and must not be summed.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf(
            "burst of %d clip adds: %.0f ops/s end to end (%.0f ms to make them on A, %.0f ms until B shows all)\n",
            burst, burst / seconds, std::chrono::duration<double, std::milli>(queued - start).count(),
            seconds * 1000.0);
        // Both sessions stop while the relay, local to this block, still exists.
        a->collaboration().stopSession();
        b->collaboration().stopSession();
    }
    // The engines go before the loop does, and the loop then runs whatever work they left queued.
    a.reset();
    b.reset();
    loop.runUntilIdle();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "trace" && argc > 2) return writeTrace(argv[2]);
    if (mode == "rga" && argc > 2) return replayOnRGA(argv[2]);
    if (mode == "relay") return relayRoundTrips();
    std::cerr << "usage: collaboration-bench trace <file> | rga <file> | relay\n";
    return 2;
}
