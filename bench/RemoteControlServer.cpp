// A headless engine serving the remote-control routes, for timing them with wrk (remote-control-vs-wrk.sh).
//
//   remote-control-server [--clips N] [--port P] [--max-connections M] [--busy]
//
// Builds an engine whose timeline holds N clips of one imported-looking asset on one video track (and N/4 on
// an audio track), starts the server on 127.0.0.1 (port 0 picks a free one), prints "listening on <port>"
// and serves until SIGINT or SIGTERM. With --busy the main executor is kept busy the way a working editor's
// is: back-to-back jobs of 4 ms each, so every route that needs the main executor waits its turn behind one.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OrvantaAPI/Facades/NetworkAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "TimelineKit/TimelineModel.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) { stopRequested = true; }

void keepBusy(Platform::Core::RunLoop& loop) {
    loop.post([&loop] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
        while (std::chrono::steady_clock::now() < until) {
        }
        if (!stopRequested) keepBusy(loop);
    });
}

}  // namespace

int main(int argc, char** argv) {
    long clips = 1000;
    long port = 0;
    long maxConnections = 32;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> long {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return std::strtol(argv[++i], nullptr, 10);
        };
        if (arg == "--clips") clips = value();
        else if (arg == "--port") port = value();
        else if (arg == "--max-connections") maxConnections = value();
        else if (arg == "--busy") busy = true;
        else {
            std::fprintf(stderr, "usage: %s [--clips N] [--port P] [--max-connections M] [--busy]\n", argv[0]);
            return 2;
        }
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope(loop);
    {
        auto engine = OrvantaAPI::OrvantaEngine::make(
            "Bench", {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto asset = Platform::Core::Uuid::random();
        const auto videoTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const auto audioTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
        for (long i = 0; i < clips; ++i) {
            const CoreMediaPlus::Rational at(i * 2, 1);
            timeline.requestAddClip(asset, videoTrack, at, CoreMediaPlus::Rational(0, 1),
                                    CoreMediaPlus::Rational(2, 1));
            if (i % 4 == 0)
                timeline.requestAddClip(asset, audioTrack, at, CoreMediaPlus::Rational(0, 1),
                                        CoreMediaPlus::Rational(2, 1));
        }
        loop.runUntilIdle();
        try {
            engine->network().start({.port = static_cast<std::uint16_t>(port),
                                     .host = "127.0.0.1",
                                     .maxConnections = maxConnections,
                                     .requestDeadline = std::chrono::milliseconds(5000)});
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cannot listen: %s\n", error.what());
            return 1;
        }
        std::signal(SIGINT, requestStop);
        std::signal(SIGTERM, requestStop);
        std::printf("listening on %u\n", static_cast<unsigned>(engine->network().server()->port()));
        std::fflush(stdout);
        if (busy) keepBusy(loop);
        while (!stopRequested) loop.runFor(std::chrono::milliseconds(50));
    }
    loop.runUntilIdle();
    return 0;
}
