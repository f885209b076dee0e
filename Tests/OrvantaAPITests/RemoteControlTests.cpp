// The remote-control server against a real engine on an ephemeral loopback port: the routes, their
// replies and refusals, and the server's lifecycle in the engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandSerializer.h"
#include "CommandBus/CommandRegistry.h"
#include "EffectsEngine/BuiltInEffects.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/NetworkAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/RemoteControl/TimelineReply.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Net/HttpServer.h"
#include "ProjectModel/Project.h"
#include "Support/LoopbackClient.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
using Json = nlohmann::json;

// One reply as the tests look at it: the text as it came over the socket, and its parts after
// parsing. The raw text serves the tests that compare framing byte for byte.
struct Reply {
    int status = 0;
    std::string raw;
    std::string body;
    // Stays null when the body is empty, so an empty body is not a parse error.
    Json json;
};

/// The loop, counting the jobs posted from other threads: the hops of the routes to the main executor (posted
/// from the server's threads).
struct CountingExecutor final : Platform::Core::Executor {
    // Keeps a reference to the loop, so the loop has to outlive this object.
    explicit CountingExecutor(Platform::Core::RunLoop& loop) : loop(loop) {}
    void post(Job job) override {
        // Posts made on the loop's own thread are left out. A test can thus wait until a known
        // number of requests have come as far as the main executor, while it holds the loop still
        // itself.
        if (!loop.isCurrent()) ++foreignPosts;
        loop.post(std::move(job));
    }
    bool isCurrent() const override { return loop.isCurrent(); }
    Platform::Core::RunLoop& loop;
    // Raised on the server's threads and read on the test's thread, hence atomic.
    std::atomic<int> foreignPosts{0};
};

// Each test gets an engine with its own server on a free loopback port. The test's thread is also
// the main loop, and routes that touch the engine hop to that loop, so a client must run on
// another thread while the test turns the loop; a blocking request made directly from the test
// would wait for a loop that never turns.
class RemoteControlTest : public EngineTest {
protected:
    // The media files are made once for all tests of the suite. They are tiny, half a second at 64
    // by 48 pixels, with the encoder's fastest preset, as the tests need importable files and not
    // good pictures.
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-remote");
        const TestSupport::VideoFixtureOptions shortVideo{
            .width = 64, .height = 48, .seconds = 0.5, .extraOutputArguments = {"-preset", "ultrafast"}};
        video = TestSupport::makeIndexedVideo(*folder / "shot.mp4", shortVideo);
        tone = TestSupport::makeToneAudio(*folder / "tone.wav", {.seconds = 0.5});
    }
    // The folder is held in a static, so it is let go here and not left until the program's
    // statics are destroyed.
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        // Port 0 asks the system for any free port, so test runs side by side do not collide. The
        // port really taken is read back from the server afterwards.
        engine->network().start({.port = 0, .host = "127.0.0.1", .maxConnections = 10});
        port = engine->network().server()->port();
        // Handlers are registered over several turns of the loop. Tests that do not look at
        // start-up itself begin once that is done, because "/health" answers 503 until then.
        ASSERT_TRUE(loop.runUntil([&] { return engine->handlersRegistered(); }));
    }

    /// Counts the routes' hops while a test makes it the main executor. A member, not a test's local: what the
    /// engine starts meanwhile (a player's time observers) keeps posting to it until the engine goes in
    /// TearDown, after the test's body has ended.
    CountingExecutor counting{loop};

    /// Runs `work` on another thread while the main loop serves the routes' hops.
    template <class F>
    auto whileServing(F work) {
        // The async policy forces a new thread. A deferred call would run inside get() on this
        // thread, after the loop had stopped waiting for it.
        auto future = std::async(std::launch::async, std::move(work));
        // Turns the loop and asks, without blocking, whether the client has finished; the zero
        // timeout keeps the loop free to serve the hops the client is waiting for.
        loop.runUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // An exception thrown by the work on its thread comes out here and fails the test.
        return future.get();
    }

    // Sends the pieces one after the other over one connection and reads the reply to its end.
    // Splitting a request into pieces lets a test decide where the server sees a gap.
    Reply send(std::vector<std::string> pieces) {
        Reply reply;
        // The port is copied into the lambda, so the client's thread does not read the fixture's
        // member, which some tests change.
        reply.raw =
            whileServing([pieces = std::move(pieces), port = port] { return TestSupport::exchange(port, pieces); });
        const auto parsed = TestSupport::parseReply(reply.raw);
        reply.status = parsed.status;
        reply.body = parsed.body;
        // A body that is not JSON throws here and fails the test, so each reply read through this
        // helper is also checked to be well formed.
        if (!reply.body.empty()) reply.json = Json::parse(reply.body);
        return reply;
    }
    Reply get(const std::string& target) { return send({TestSupport::httpRequest("GET", target, port)}); }
    // Sends the text exactly as given, which is how malformed bodies are sent. Callers wrap
    // literals in std::string, because a bare literal would convert equally well to the JSON
    // overload below and be ambiguous.
    Reply post(const std::string& target, const std::string& body) {
        return send({TestSupport::httpRequest("POST", target, port, body)});
    }
    Reply post(const std::string& target, const Json& body) { return post(target, body.dump()); }

    // Asks the shared registry whether a command type exists, so tests can skip themselves in a
    // build without that command.
    static bool registered(std::string_view type) {
        return CommandBus::CommandRegistry::shared().commandType(type).has_value();
    }

    /// Imports both fixture files through the route and returns their asset ids.
    std::pair<Platform::Core::Uuid, Platform::Core::Uuid> importFixtures() {
        // The reply lists the assets in the order of the request's paths, so the video's id comes
        // first in the pair and the tone's second.
        const auto reply = post("/import", Json{{"urls", {video.string(), tone.string()}}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return {*Platform::Core::Uuid::parse(reply.json["assets"][0]["id"].get<std::string>()),
                *Platform::Core::Uuid::parse(reply.json["assets"][1]["id"].get<std::string>())};
    }

    /// A video track holding one clip of `asset` from 1 s to 1.5 s (source 0 to 0.5 s); returns the clip id.
    Platform::Core::Uuid addVideoClip(const Platform::Core::Uuid& asset) {
        // Edits the model directly on the test's thread, with no request involved. The new track
        // goes in at index 0, ahead of any other video track.
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        return *timeline.requestAddClip(asset, *track, Rational(1, 1), Rational(0, 1), Rational(1, 2));
    }

    // Shared by all tests of the suite; created before the first of them and only read by them.
    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path video, tone;
    // The port of the server currently running. A test that starts another server has to read it
    // again, as the helpers above send to this one.
    std::uint16_t port = 0;
};

// The length header must say 15, the number of bytes in {"status":"ok"}. The whole reply is
// compared as one string, so the order of headers and the blank line are fixed as well.
TEST_F(RemoteControlTest, HealthIsFramedAsSpecifiedOverARawSocketAndCurl) {
    const auto raw = get("/health").raw;
    EXPECT_EQ(raw,
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"
              "{\"status\":\"ok\"}");
    // A second, independent client reads the same reply. It needs the curl program on the machine,
    // and runs off the main thread like any other client.
    const auto curl = whileServing([url = "http://127.0.0.1:" + std::to_string(port) + "/health"] {
        return TestSupport::runProcess({"curl", "-s", "-i", url});
    });
    ASSERT_EQ(curl.exitCode, 0) << curl.output;
    // With -i curl prints the head together with the body. The parts are looked for one at a time,
    // so anything else in the output does not matter.
    EXPECT_NE(curl.output.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
    EXPECT_NE(curl.output.find("Content-Type: application/json\r\n"), std::string::npos);
    EXPECT_NE(curl.output.find("Content-Length: 15\r\n"), std::string::npos);
    EXPECT_NE(curl.output.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(curl.output.find("\r\n\r\n{\"status\":\"ok\"}"), std::string::npos);
}

TEST_F(RemoteControlTest, RequestCutOffAfterTheMethodIsABadRequest) {
    const auto raw = whileServing([port = port] {
        TestSupport::LoopbackSocket socket(port);
        socket.send("GET");
        // Closes the sending direction and leaves the receiving one open: the server sees the end
        // of the input after three letters, and its reply can still be read.
        socket.closeWriteSide();
        return socket.readAll();
    });
    const auto reply = TestSupport::parseReply(raw);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "{\"error\":\"Bad Request\"}");
}

TEST_F(RemoteControlTest, RoutesMatchMethodAndPathExactly) {
    // A query string, a trailing slash, another letter case in path or method, the wrong method
    // for an existing path, and a path that does not exist all give the same 404. A wrong method
    // gets no status of its own.
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{{"GET", "/health?x=1"},
                                                                                         {"GET", "/health/"},
                                                                                         {"GET", "/Health"},
                                                                                         {"get", "/health"},
                                                                                         {"POST", "/health"},
                                                                                         {"GET", "/import"},
                                                                                         {"GET", "/nothing"}}) {
        const auto reply = send({TestSupport::httpRequest(method, target, port)});
        EXPECT_EQ(reply.status, 404) << method << " " << target;
        EXPECT_EQ(reply.body, "{\"error\":\"Not Found\"}");
    }
}

// All four members are there even when there is nothing to show: empty lists and a zero instead of
// missing fields, so a script need not test for them.
TEST_F(RemoteControlTest, EmptyTimelineAndStoppedTransport) {
    EXPECT_EQ(get("/timeline").json,
              Json::parse(R"({"audioTracks":[],"duration":0,"subtitleTracks":[],"videoTracks":[]})"));
    EXPECT_EQ(get("/transport").json, Json::parse(R"({"currentTime":0,"isPlaying":false})"));
}

TEST_F(RemoteControlTest, ImportRegistersTheFilesAndTimelineReportsExactValues) {
    const auto reply = post("/import", Json{{"urls", {video.string(), tone.string()}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    // The reply must agree with what the engine now holds, which is looked up by the returned ids
    // below. Names are the file names without their extension.
    EXPECT_EQ(reply.json["success"], true);
    EXPECT_EQ(reply.json["imported"], 2);
    ASSERT_EQ(reply.json["assets"].size(), 2u);
    EXPECT_EQ(reply.json["assets"][0]["name"], "shot");
    EXPECT_EQ(reply.json["assets"][0]["url"], video.string());
    EXPECT_EQ(reply.json["assets"][1]["name"], "tone");
    // Slashes inside strings are escaped by the writer.
    EXPECT_NE(reply.body.find("\\/"), std::string::npos);
    ASSERT_EQ(engine->allImportedAssets().size(), 2u);
    const auto videoAsset = *Platform::Core::Uuid::parse(reply.json["assets"][0]["id"].get<std::string>());
    const auto toneAsset = *Platform::Core::Uuid::parse(reply.json["assets"][1]["id"].get<std::string>());
    ASSERT_TRUE(engine->importedAsset(videoAsset));
    EXPECT_EQ(engine->importedAsset(videoAsset)->url, video);
    ASSERT_TRUE(engine->importedAsset(toneAsset));

    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto clip = addVideoClip(videoAsset);
    // The source range 1/4 s to 3/4 s lasts 1/2 s from position 0, so the audio clip ends at 0.5 s
    // and the video clip, which ends at 1.5 s, decides the timeline's duration.
    const auto audioTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
    const auto audioClip =
        *timeline.requestAddClip(toneAsset, audioTrack, Rational(0, 1), Rational(1, 4), Rational(3, 4));
    timeline.clip(clip)->setSpeed(2.0);

    // Setting the speed to 2 directly on the clip leaves its duration at 0.5 s. Audio clips carry
    // just id, start and duration, while video clips also carry their source, whether they are
    // enabled, and their speed.
    const Json expected = {{"duration", 1.5},
                           {"videoTracks",
                            {{{"id", timeline.videoTracks()[0]->id().string()},
                              {"clips",
                               {{{"id", clip.string()},
                                 {"startTime", 1.0},
                                 {"duration", 0.5},
                                 {"sourceAssetID", videoAsset.string()},
                                 {"isEnabled", true},
                                 {"speed", 2.0}}}}}}},
                           {"audioTracks",
                            {{{"id", audioTrack.string()},
                              {"clips", {{{"id", audioClip.string()}, {"startTime", 0.0}, {"duration", 0.5}}}}}}},
                           {"subtitleTracks", Json::array()}};
    EXPECT_EQ(get("/timeline").json, expected);
    // The reply kept for the timeline as it was is not handed out once a clip changed.
    timeline.clip(clip)->setEnabled(false);
    // The edit is made on the model itself, so the server has to notice it from the timeline and
    // not from a command passing by.
    EXPECT_EQ(get("/timeline").json["videoTracks"][0]["clips"][0]["isEnabled"], false);
}

/// The "/timeline" reply the timeline's live model shows now, member by member.
Json timelineAsReplied(const TimelineKit::TimelineModel& timeline) {
    // One helper for both kinds of track; the flag adds the three members that video clips have in
    // addition. It reads the live model, so it must be called on the test's thread, at the moment
    // the expected reply is meant to describe.
    const auto tracks = [&](const auto& list, bool video) {
        Json result = Json::array();
        for (const auto& track : list) {
            Json clips = Json::array();
            for (const auto& clip : timeline.clipsOnTrack(track->id())) {
                Json value = {{"id", clip->id().string()},
                              {"startTime", clip->startTime().seconds()},
                              {"duration", clip->duration().seconds()}};
                if (video) {
                    value["sourceAssetID"] = clip->sourceAssetID().string();
                    value["isEnabled"] = clip->isEnabled();
                    value["speed"] = clip->speed();
                }
                clips.push_back(std::move(value));
            }
            result.push_back({{"id", track->id().string()}, {"clips", std::move(clips)}});
        }
        return result;
    };
    // Built apart from the server's own code, so that the two can be held against each other. The
    // subtitle list is fixed as empty: the tests using this add no subtitle tracks.
    return {{"duration", timeline.duration().seconds()},
            {"videoTracks", tracks(timeline.videoTracks(), true)},
            {"audioTracks", tracks(timeline.audioTracks(), false)},
            {"subtitleTracks", Json::array()}};
}

// The reply of a real timeline, a few megabytes sent by reference, is byte for byte the reply the server gave
// when the JSON writer's text was copied into the reply: status line, headers and body; the first time it is
// made, and again when the kept text is sent. Clients that leave in the middle of it change nothing for the
// requests after them.
TEST_F(RemoteControlTest, TheTimelineReplyIsTheWritersTextByteForByte) {
    // The reply has to be large for this test to mean anything, so the timeline is filled with
    // thousands of clips.
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto asset = Platform::Core::Uuid::random();
    const auto videoTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const auto audioTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
    // Frame times at 25 frames a second, so that the numbers take the writer's every form.
    for (int i = 0; i < 12000; ++i) {
        // Each clip lasts 3/25 s and starts where the one before it ends: clip 12 starts at 36/25
        // s, which is 1.44 s. The track is filled without gaps or overlaps.
        const auto clip =
            *timeline.requestAddClip(asset, videoTrack, Rational(i * 3, 25), Rational(0, 1), Rational(3, 25));
        if (i % 7 == 0) timeline.clip(clip)->setSpeed(1.5);
        if (i % 11 == 0) timeline.clip(clip)->setEnabled(false);
        // Every fourth step is 0.48 s after the last, so clips of 1/3 s do not overlap. A third
        // has no finite decimal form, which makes the writer print long numbers next to the short
        // ones.
        if (i % 4 == 0) timeline.requestAddClip(asset, audioTrack, Rational(i * 3, 25), Rational(0, 1), Rational(1, 3));
    }
    // Lets work started by the edits finish first, so the timeline is at rest when the expected
    // reply is made.
    loop.runUntilIdle();
    const auto formerReply = Platform::Net::serializeResponse(Platform::Net::HttpResponse{
        200, CommandBus::CommandSerializer::writeJson(timelineAsReplied(timeline)), "application/json"});
    // 2 << 20 is 2097152 bytes. This guards the test itself: a small reply could go out in a
    // single write, and the clients leaving midway below would prove nothing.
    ASSERT_GT(formerReply.size(), std::size_t{2} << 20);

    const auto made = get("/timeline").raw;
    // Compared inside a boolean check and not with EXPECT_EQ, which would print both texts,
    // megabytes each, on a mismatch.
    EXPECT_TRUE(made == formerReply) << "a reply of " << made.size() << " bytes, not " << formerReply.size();
    // Each of these clients asks, reads five bytes and leaves. Its socket is closed when the
    // lambda returns, with nearly all of the reply still unread.
    for (int i = 0; i < 4; ++i) {
        whileServing([port = port] {
            TestSupport::LoopbackSocket leaving(port);
            leaving.send(TestSupport::httpRequest("GET", "/timeline", port));
            return leaving.readSome(5);
        });
    }
    // The timeline has not changed since the first request, so this one gets the kept text, after
    // other connections have been broken off while reading it.
    const auto kept = get("/timeline").raw;
    EXPECT_TRUE(kept == formerReply) << "a reply of " << kept.size() << " bytes, not " << formerReply.size();
    EXPECT_EQ(get("/health").status, 200);
}

// Requests that find the timeline at a revision whose text is not kept yet share one copy and one text: the
// first takes the copy and writes the text, the others wait for it. A client gone while it waits changes
// nothing for the others; a request after an edit gets a text of its own, never the one still being made.
TEST_F(RemoteControlTest, RequestsAtOnceAfterAnEditShareOneCopyAndOneText) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto asset = Platform::Core::Uuid::random();
    const auto videoTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    const auto audioTrack = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
    // Keeps the ids so that the edits below can pick out single clips.
    std::vector<Platform::Core::Uuid> clips;
    // Enough clips that a text takes longer to write than the requests after the first take to find none.
    for (int i = 0; i < 5000; ++i) {
        clips.push_back(*timeline.requestAddClip(asset, videoTrack, Rational(i, 1), Rational(0, 1), Rational(1, 1)));
        if (i % 4 == 0) timeline.requestAddClip(asset, audioTrack, Rational(i, 1), Rational(0, 1), Rational(1, 1));
    }
    loop.runUntilIdle();

    // Every request's hop to the main executor is counted; the loop turns only once all of a round's requests
    // wait on it, so they find the timeline at the same revision, none of them answered yet.
    Platform::Core::MainExecutorScope scope(counting);
    // Waits on the test's thread without turning the loop, so requests pile up at the main
    // executor and none gets past it. It gives up after a minute and returns false instead of
    // hanging when a request never arrives.
    const auto hopsReached = [&](int hops) {
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (counting.foreignPosts.load() < hops) {
            if (std::chrono::steady_clock::now() > patience) return false;
            std::this_thread::yield();
        }
        return true;
    };
    // Each call opens a connection on a thread of its own, so several requests can be under way
    // together.
    const auto ask = [port = port] {
        return std::async(std::launch::async, [port] {
            return TestSupport::exchange(port, {TestSupport::httpRequest("GET", "/timeline", port)});
        });
    };
    // Turns the loop until all the given replies are in, then takes their bodies. This is the
    // point where the waiting hops get to run, so a test must have its requests lined up before
    // calling it. The futures are used up by it.
    const auto bodies = [&](std::vector<std::future<std::string>>& replies) {
        EXPECT_TRUE(loop.runUntil([&] {
            return std::ranges::all_of(replies, [](auto& reply) {
                return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
        }));
        std::vector<std::string> result;
        for (auto& reply : replies) {
            const auto parsed = TestSupport::parseReply(reply.get());
            EXPECT_EQ(parsed.status, 200) << parsed.head;
            result.push_back(parsed.body);
        }
        return result;
    };
    // (copies taken, texts written) since `before`.
    using Work = std::pair<std::uint64_t, std::uint64_t>;
    // The counters keep growing, so a round is measured as the difference from a reading taken
    // before it.
    const auto workSince = [](const OrvantaAPI::TimelineReplyWork& before) {
        const auto now = OrvantaAPI::timelineReplyWorkDone();
        return Work(now.copies - before.copies, now.texts - before.texts);
    };

    // Eight requests right after an edit, behind one whose client leaves as soon as it has asked: first in
    // line, it takes the copy and writes the text the others wait for.
    timeline.clip(clips[10])->setSpeed(2.0);
    // Read after the edit and before any request, so that the round's count starts at zero.
    auto before = OrvantaAPI::timelineReplyWorkDone();
    {
        // The inner scope closes the socket as soon as the request is sent. The request itself
        // stays with the server and goes on to the main executor.
        TestSupport::LoopbackSocket gone(port);
        gone.send(TestSupport::httpRequest("GET", "/timeline", port));
    }
    // The departed client's hop must be in the queue before the others ask; otherwise it might not
    // be the first in line.
    ASSERT_TRUE(hopsReached(1));
    std::vector<std::future<std::string>> burst;
    for (int i = 0; i < 8; ++i) burst.push_back(ask());
    // Nine hops in all: the one from the client that left and eight from the burst. Not one of
    // them has run yet, since the loop has not turned.
    ASSERT_TRUE(hopsReached(9));
    const auto texts = bodies(burst);
    for (const auto& text : texts) EXPECT_EQ(text, texts[0]) << "one text for every request";
    // The texts were just found equal, so parsing the first one checks them all against the model.
    EXPECT_EQ(Json::parse(texts[0]), timelineAsReplied(timeline));
    // One copy and one text for nine requests, even though the client that caused them was gone.
    EXPECT_EQ(workSince(before), Work(1, 1)) << "(copies, texts) for nine requests at one revision";

    // A request takes its copy, the timeline changes before that copy's text is written, more requests ask:
    // the first is answered with the timeline as it found it, the later ones with a text of their own.
    timeline.clip(clips[20])->setEnabled(false);
    // The expected reply is fixed now, because the model will have moved on by the time the first
    // answer is checked.
    const Json asFirstFound = timelineAsReplied(timeline);
    before = OrvantaAPI::timelineReplyWorkDone();
    std::vector<std::future<std::string>> first;
    first.push_back(ask());
    // Turns the loop just until the copy has been taken and then stops, which places the next edit
    // after the copy. Without this wait the first request might already see that edit.
    ASSERT_TRUE(loop.runUntil([&] { return OrvantaAPI::timelineReplyWorkDone().copies > before.copies; }));
    timeline.clip(clips[30])->setSpeed(0.5);
    std::vector<std::future<std::string>> later;
    // Two requests after the edit, so that the sharing is checked for the newer revision too and
    // not just its being separate from the older one.
    later.push_back(ask());
    later.push_back(ask());
    EXPECT_EQ(Json::parse(bodies(first)[0]), asFirstFound);
    const auto edited = bodies(later);
    EXPECT_EQ(edited[0], edited[1]);
    EXPECT_EQ(Json::parse(edited[0]), timelineAsReplied(timeline));
    // Makes sure the two revisions really differ in the reply; otherwise the checks around it
    // could pass with the older text handed to everyone.
    EXPECT_NE(Json::parse(edited[0]), asFirstFound);
    // One copy and one text for the first request, and one of each for the later two together.
    EXPECT_EQ(workSince(before), Work(2, 2));

    // Nothing changed since: the newest text is kept, and handed out without a copy.
    before = OrvantaAPI::timelineReplyWorkDone();
    // Neither counter moves, so the body sent is the kept one, and it equals the last text handed
    // out.
    EXPECT_EQ(get("/timeline").body, edited[0]);
    EXPECT_EQ(workSince(before), Work(0, 0));
}

TEST_F(RemoteControlTest, ImportRefusals) {
    // One malformed body, with the status and the exact error text it must give.
    struct Case {
        std::string body;
        int status;
        std::string error;
    };
    const std::vector<Case> cases{
        {"", 400, "Empty body"},
        {"{\"urls\":[1]}", 400, "Expected {\"urls\":[...]}"},
        {"{\"urls\":\"/a\"}", 400, "Expected {\"urls\":[...]}"},
        {"[1,2", 400, "Expected {\"urls\":[...]}"},
        {"{\"urls\":[\"relative/clip.mov\"]}", 400, "Expected absolute file paths, got \"relative/clip.mov\""},
        // The system would cut the path at the NUL and open another file.
        {"{\"urls\":[\"/tmp/clip.mov\\u0000.txt\"]}", 400, "Expected file paths without NUL characters"},
    };
    // These are refused with 400 because the body itself is wrong, before any file is looked at.
    for (const auto& c : cases) {
        const auto reply = post("/import", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.json["error"], c.error) << c.body;
    }
    // A missing file is the importer's error; a quote in it still makes a well-formed reply.
    const auto missing = (folder->path() / "no\"such.mp4").string();
    const auto reply = post("/import", Json{{"urls", {missing}}});
    // 422 and not 400: the request was well formed, but carrying it out failed.
    EXPECT_EQ(reply.status, 422);
    EXPECT_NE(reply.json["error"].get<std::string>().find("such"), std::string::npos) << reply.body;
    // Nothing stays registered after the failures, including the missing file.
    EXPECT_TRUE(engine->allImportedAssets().empty());

    // An empty list is no error: the import succeeds with nothing imported. This goes through
    // "/commands" and gives the same members as a reply of "/import".
    const auto empty = post("/commands", Json{{"type", "media.import"}, {"urls", Json::array()}});
    EXPECT_EQ(empty.json, Json::parse(R"({"success":true,"imported":0,"assets":[]})"));
}

// A project file that is not UTF-8 is refused with a reply that says so, not a failure to write the reply.
TEST_F(RemoteControlTest, ProjectFilesInAnotherEncodingAreRefusedByName) {
    if (!registered("project.load")) GTEST_SKIP() << "project.load is not registered in this build";
    // The first text starts with the byte order mark FF FE of UTF-16 and holds zero bytes, so its
    // length of 6 is given explicitly; a plain literal would end at the first zero. In the second,
    // the byte E9 would have to begin a sequence of three bytes in UTF-8, but a quotation mark
    // follows it.
    const std::vector<std::pair<std::string, std::string>> files{
        {std::string("\xFF\xFE{\0}\0", 6), "UTF-16"},
        {"{\"name\": \"caf\xE9\"}", "not valid UTF-8"},
    };
    // A fresh folder for each case, with the project.json that a project folder is expected to
    // hold. The URL names the folder, not the file in it.
    for (const auto& [bytes, named] : files) {
        TestSupport::TempDir project;
        TestSupport::writeFile(project / "project.json", bytes);
        const auto reply =
            post("/commands", Json{{"type", "project.load"}, {"url", "file://" + project.path().string()}});
        EXPECT_EQ(reply.status, 422) << reply.body;
        EXPECT_NE(reply.json["error"].get<std::string>().find(named), std::string::npos) << reply.body;
    }
    // A file URL with a raw NUL names no file.
    const auto cut = post("/commands", Json{{"type", "project.load"}, {"url", std::string("file:///tmp/a\0b", 15)}});
    // The length of 15 passed along with the URL keeps the zero byte and the letter after it,
    // which would otherwise be cut off before the request was even made.
    EXPECT_EQ(cut.status, 422) << cut.body;
}

// Malformed requests of every kind, idle connections and a trickling sender at once, against the real
// server: every malformed request is refused (or its connection closed) without a server error, a
// script's /health keeps being answered promptly throughout, and the timeline does not change.
std::vector<std::string> malformedRequests(std::uint16_t port) {
    // A correct Host line, so that the requests using it are judged for their own defect and not
    // turned away for their host.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // Writes the head by hand with a length that matches the body. For these kinds the defect lies
    // in the body, and the framing is right.
    auto post = [&](const std::string& target, const std::string& body) {
        return "POST " + target + " HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    auto padded = [&](std::size_t size) {  // a /commands body of exactly `size` bytes
        // The opening part is 35 bytes and the closing quote and brace are 2, so a body of 65536
        // bytes gets 65499 letters of padding. Sizes below 37 would make the subtraction wrap.
        std::string body = "{\"type\":\"editing.splitClip\",\"pad\":\"";
        body += std::string(size - body.size() - 2, 'x');
        return body + "\"}";
    };
    // The kinds cover broken request lines and headers, repeated or negative lengths, bodies of
    // one byte less than, exactly and one byte more than 64 KiB, bytes that are not UTF-8, very
    // deep nesting, and numbers too large for their type. The one with a zero byte in its path is
    // built with sizeof so that the literal is not cut there.
    std::vector<std::string> kinds{
        "GARBAGE\r\n\r\n",
        "GET /health HTTP/9.9\r\n\r\n",
        "GET /health HTTP/1.1\r\nNo colon here\r\n\r\n",
        std::string("GET /he\0alth HTTP/1.1\r\n\r\n", sizeof("GET /he\0alth HTTP/1.1\r\n\r\n") - 1),
        "GET /timeline HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n",
        "POST /commands HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n0\r\n\r\n",
        post("/commands", padded(65535)),
        post("/commands", padded(65536)),
        post("/commands", padded(65537)),
        post("/commands", "{\"type\":\"editing.splitClip\",\"clipID\":\"\xff\xfe\"}"),
        post("/import", "{\"urls\":[\"/tmp/\xc0\x80.mov\"]}"),
        post("/commands", std::string(100000, '[')),
        post("/script", std::string(5000, '[') + std::string(5000, ']')),
        post("/commands", "{\"type\":\"editing.moveClip\",\"position\":[1e400,1]}"),
        post("/commands", "{\"type\":\"editing.splitClip\",\"atTime\":[99999999999999999999999,1]}"),
        post("/commands", "{\"type\":\"editing.bladeAll\",\"atTime\":[4611686018427387904,1]}"),
        post("/effects",
             "{\"action\":\"setParameter\",\"clipID\":\"3F2504E0-4F89-11D3-9A0C-0305E82C3301\","
             "\"effectIndex\":9223372036854775807,\"parameterName\":\"radius\",\"value\":1e308}"),
        post("/commands", "{\"type\":\"no.such.command\"}"),
        post("/commands", "{\"type\":42}"),
        post("/script", "[{\"type\":\"addTrack\",\"index\":\"first\"}]"),
        "GET /health HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n",
        "POST /commands HTTP/1.1\r\n" + host + "Content-Length: 10\r\nContent-Length: 20\r\n\r\n0123456789",
        "POST /commands HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n",
    };
    std::vector<std::string> requests;
    // Cycles through the 23 kinds until there are 1000 requests: 43 full rounds make 989, and the
    // first 11 kinds come up once more. Neighbouring requests are of different kinds.
    for (std::size_t i = 0; requests.size() < 1000; ++i) requests.push_back(kinds[i % kinds.size()]);
    return requests;
}

TEST_F(RemoteControlTest, AbuseLeavesHealthAnsweringAndTheTimelineUnchanged) {
    // A timeline with a clip on it gives the final comparison something that a stray edit could
    // change.
    const auto [videoAsset, toneAsset] = importFixtures();
    addVideoClip(videoAsset);
    const std::string timelineBefore = get("/timeline").body;
    const auto requests = malformedRequests(port);

    // What the client threads saw, gathered here and checked after they have ended. The thread
    // sending malformed requests writes the count of server errors, and the loop asking for
    // "/health" writes the other members.
    struct Outcome {
        int serverErrors = 0;
        int healthRequests = 0;
        int healthDropped = 0;
        int healthFailures = 0;
        std::string firstHealthFailure;  // the reply as it came, for the failure message
        std::chrono::milliseconds slowestHealth{0};
    };
    // The whole load runs off the main thread, so the test's thread is free to turn the loop for
    // the routes that need it. The port is copied; the requests are only read.
    const Outcome outcome = whileServing([port = port, &requests] {
        Outcome result;
        // Set when the last malformed request has been answered; it ends the idle connections, the
        // slow sender and the health loop.
        std::atomic<bool> done{false};
        // A hundred connections that never send, and one that sends a byte every 50 ms.
        std::thread idle([&] {
            // The sockets are kept in the vector so that they stay open until the end. There are
            // ten times as many as the limit of ten connections set for this server.
            std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> sockets;
            for (int i = 0; i < 100 && !done; ++i)
                sockets.push_back(std::make_unique<TestSupport::LoopbackSocket>(port));
            std::unique_ptr<TestSupport::LoopbackSocket> slow;
            // The head never ends: after this text the sender goes on adding letters to the
            // padding header, so the server is always waiting for the rest.
            const std::string head =
                "POST /commands HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Pad: ";
            for (std::size_t sent = 0; !done; ++sent) {
                try {
                    // A new connection after 400 bytes, which at 50 ms a byte is about 20 s, or
                    // whenever the server has dropped the last one.
                    if (!slow || sent % 400 == 0) slow = std::make_unique<TestSupport::LoopbackSocket>(port);
                    slow->send(std::string(1, sent < head.size() ? head[sent] : 'a'));
                } catch (const std::exception&) {
                    slow.reset();  // dropped by the server: start again
                    sent = 0;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::thread abuser([&] {
            for (const auto& request : requests) {
                const auto reply = TestSupport::parseReply(TestSupport::exchange(port, {request}));
                // 503 is the server saying that it is busy, which is expected under this load. Any
                // other status from 500 up means that a malformed request got as far as breaking
                // something.
                if (reply.status >= 500 && reply.status != 503) ++result.serverErrors;
            }
            done = true;
        });
        while (!done) {
            // The clock starts before the first attempt and is read after the last retry, so the
            // slowest time includes the waits between attempts, as a script would feel them.
            const auto start = std::chrono::steady_clock::now();
            ++result.healthRequests;
            auto ask = [&] { return TestSupport::exchange(port, {TestSupport::httpRequest("GET", "/health", port)}); };
            // An empty reply means the connection was closed without an answer. It is treated like
            // a 503: in both cases asking again is right.
            auto busy = [](const std::string& reply) {
                return reply.empty() || TestSupport::parseReply(reply).status == 503;
            };
            auto reply = ask();
            // Closed unanswered to make room, or told the server is busy: on a loaded machine this client may be
            // preempted between its connect and its send while newer silent connections arrive (then it is the
            // oldest silent one), or arrive while every place is held by a request still being answered. A
            // client asks again; both must stay rare.
            if (busy(reply)) ++result.healthDropped;
            // At most five more attempts, 20 ms apart. A reply that is still not a 200 after that
            // counts as a failure below.
            for (int retry = 0; retry < 5 && busy(reply); ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                reply = ask();
            }
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // The counter goes up only for a failed reply, since the right side is not evaluated
            // otherwise, and the text is kept for the first failure alone, cut to 200 characters.
            if (TestSupport::parseReply(reply).status != 200 && result.healthFailures++ == 0)
                result.firstHealthFailure = reply.substr(0, 200);
            result.slowestHealth = std::max(result.slowestHealth, took);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Both threads use the locals of this lambda by reference, so they have to end before it
        // returns. The joins also make their writes visible to whoever reads the result.
        abuser.join();
        idle.join();
        return result;
    });
    EXPECT_EQ(outcome.serverErrors, 0);
    EXPECT_EQ(outcome.healthFailures, 0) << "first failed reply: \"" << outcome.firstHealthFailure << '"';
    // At most 5 in 100: with 200 health requests, 10 may have been dropped or found the server
    // busy at the first attempt.
    EXPECT_LE(outcome.healthDropped * 20, outcome.healthRequests)
        << "more than one health request in 20 dropped or busy";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
    // A sanitizer Debug build on two busy cores: the client, the abusers and the server share them.
    EXPECT_LT(outcome.slowestHealth, std::chrono::seconds(10));
#else
    // Tens of milliseconds on a loaded machine; the margin is for a busy two-core runner.
    EXPECT_LT(outcome.slowestHealth, std::chrono::seconds(2));
#endif
    // Compared as text, so even a changed order or number format would show, not just a changed
    // clip.
    EXPECT_EQ(get("/timeline").body, timelineBefore);
}

// Sixteen scripts add clips at once, each on its own track at its own positions, against the limit of ten
// connections: a script told the server is busy (503, Retry-After) asks again, and nothing else may happen.
// Every clip on the timeline was acknowledged to its script and every acknowledged clip is there: no edit was
// carried out with its reply lost, none refused after it happened.
TEST_F(RemoteControlTest, EveryEditCarriedOutIsAcknowledgedToItsScript) {
    if (!registered("editing.addClip")) GTEST_SKIP() << "the editing commands are not registered in this build";
    // The real video is imported because adding a clip over HTTP is refused for an asset the
    // engine does not know.
    const auto videoAsset = importFixtures().first;
    // More scripts than the ten connections allowed, so that some of them are likely to meet a
    // busy server. Together they add 16 times 50, which is 800 clips.
    constexpr int scripts = 16;
    constexpr int addsEach = 50;
    std::vector<Platform::Core::Uuid> tracks;
    for (int i = 0; i < scripts; ++i)
        tracks.push_back(*OrvantaAPI::liveTimeline(*engine).requestTrackInsert(i, CoreMediaPlus::TrackType::video));
    // Each clip is half a second long and starts on a whole second, so a script's clips never
    // touch. A time is sent as a pair of numerator and denominator: [1,2] is 1/2 s.
    const auto addClip = [&](int script, int position) {
        return TestSupport::httpRequest("POST", "/commands", port,
                                        Json{{"type", "editing.addClip"},
                                             {"sourceAssetID", videoAsset.string()},
                                             {"trackID", tracks[static_cast<std::size_t>(script)].string()},
                                             {"position", {position, 1}},
                                             {"sourceIn", {0, 1}},
                                             {"sourceOut", {1, 2}}}
                                            .dump());
    };
    // What one script was told. It is filled on the script's own thread and handed over through
    // the future, so no lock is needed.
    struct Outcome {
        std::vector<int> acknowledged;  // positions
        std::vector<std::string> unexpected;
        int busy = 0;
    };
    std::vector<std::future<Outcome>> runs;
    for (int script = 0; script < scripts; ++script)
        runs.push_back(std::async(std::launch::async, [&, script, port = port] {
            Outcome outcome;
            for (int position = 0; position < addsEach; ++position) {
                // Repeats the same edit until it gets an answer other than busy. That is right
                // only if a busy reply means the edit was not made; if it had been, the clip would
                // be asked for twice and the comparison at the end would fail.
                for (;;) {
                    const auto raw = TestSupport::exchange(port, {addClip(script, position)});
                    const auto reply = TestSupport::parseReply(raw);
                    // A 503 without the Retry-After header is not accepted as the busy answer and
                    // ends up among the unexpected replies.
                    if (reply.status == 503 && reply.head.find("\r\nRetry-After: ") != std::string::npos) {
                        ++outcome.busy;
                        continue;
                    }
                    if (reply.status == 200) outcome.acknowledged.push_back(position);
                    else outcome.unexpected.push_back(raw.substr(0, 300));
                    break;
                }
            }
            return outcome;
        }));
    // The test's thread turns the loop here, which is what lets the edits of all scripts happen,
    // one after the other.
    ASSERT_TRUE(loop.runUntil([&] {
        return std::ranges::all_of(
            runs, [](auto& run) { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }));
    int busy = 0;
    for (int script = 0; script < scripts; ++script) {
        const auto outcome = runs[static_cast<std::size_t>(script)].get();
        busy += outcome.busy;
        // The text after the check is put together only when the check fails, so the first element
        // is read only when there is one.
        EXPECT_TRUE(outcome.unexpected.empty())
            << "script " << script << " got " << outcome.unexpected.size()
            << " replies other than 200 and 503, the first: \"" << outcome.unexpected.front() << '"';
        std::vector<int> onTimeline;
        // The start in whole seconds is the position the script sent, so the clips can be matched
        // to it directly.
        for (const auto& clip :
             OrvantaAPI::liveTimeline(*engine).clipsOnTrack(tracks[static_cast<std::size_t>(script)]))
            onTimeline.push_back(static_cast<int>(clip->startTime().seconds()));
        // Equal lists show both directions at once: no clip without an acknowledgement, and no
        // acknowledgement without its clip. A script sends its positions in rising order, the
        // order of the clips on its track.
        EXPECT_EQ(onTimeline, outcome.acknowledged) << "script " << script;
    }
    // Just information for whoever reads the log: how often the limit was met depends on the
    // machine, so no number is required.
    std::cout << "[          ] " << busy << " requests were told the server is busy and asked again\n";
}

// With every slot held by an edit being carried out (the main executor has not turned yet), a seventeenth script
// is told the server is busy, "/health" too; the sixteen edits are then carried out and acknowledged.
TEST_F(RemoteControlTest, AScriptBeyondTheLimitIsToldTheServerIsBusy) {
    if (!registered("editing.addClip")) GTEST_SKIP() << "the editing commands are not registered in this build";
    const auto videoAsset = importFixtures().first;
    constexpr int scripts = 16;
    // Starts the server anew with a limit equal to the number of edits, so that sixteen waiting
    // edits fill it exactly. The port is then read again, because port 0 may give a different one.
    engine->network().start({.port = 0, .host = "127.0.0.1", .maxConnections = scripts});
    port = engine->network().server()->port();
    const auto track = *OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // Work left over from the set-up is finished before posts are counted.
    loop.runUntilIdle();

    // From here on the hops of the routes go through the counting executor, until the end of the
    // test.
    Platform::Core::MainExecutorScope scope(counting);
    std::vector<std::future<std::string>> edits;
    // Sixteen edits, each on its own thread and at its own whole second. None can finish yet, as
    // this thread does not turn the loop.
    for (int position = 0; position < scripts; ++position)
        edits.push_back(std::async(std::launch::async, [&, position, port = port] {
            return TestSupport::exchange(port, {TestSupport::httpRequest("POST", "/commands", port,
                                                                         Json{{"type", "editing.addClip"},
                                                                              {"sourceAssetID", videoAsset.string()},
                                                                              {"trackID", track.string()},
                                                                              {"position", {position, 1}},
                                                                              {"sourceIn", {0, 1}},
                                                                              {"sourceOut", {1, 2}}}
                                                                             .dump())});
        }));
    while (counting.foreignPosts.load() < scripts) std::this_thread::yield();
    for (const auto* target : {"/health", "/timeline"}) {
        // Waits for the reply without turning the loop, on purpose: using the usual helper would
        // let the sixteen edits run and free their places. The busy answer must therefore come
        // from the server's own threads.
        const auto busy = TestSupport::parseReply(std::async(std::launch::async, [port = port, target] {
                                                      return TestSupport::exchange(
                                                          port, {TestSupport::httpRequest("GET", target, port)});
                                                  }).get());
        EXPECT_EQ(busy.status, 503) << target;
        EXPECT_NE(busy.head.find("\r\nRetry-After: 1"), std::string::npos) << busy.head;
    }
    // Now the loop turns, the held edits run and their clients get their replies.
    ASSERT_TRUE(loop.runUntil([&] {
        return std::ranges::all_of(
            edits, [](auto& edit) { return edit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }));
    for (auto& edit : edits) EXPECT_EQ(TestSupport::parseReply(edit.get()).status, 200);
    // All sixteen clips are there, so being at the limit cost none of the edits that had been
    // taken in.
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).clipsOnTrack(track).size(), static_cast<std::size_t>(scripts));
    // The places are free again once the edits have been answered.
    EXPECT_EQ(get("/health").status, 200);
}

TEST_F(RemoteControlTest, CommandsAreDecodedThroughTheRegistryAndDispatched) {
    // Checked before anything is imported: without these two commands in the registry every
    // request below would be refused as unknown.
    if (!registered("editing.insertEdit") || !registered("editing.splitClip"))
        GTEST_SKIP() << "the editing commands are not registered in this build";
    const auto [videoAsset, toneAsset] = importFixtures();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);

    // The source range from 0 to 4 s gives a clip of 4 s at the start of the track, which the
    // duration in the timeline's reply shows next.
    const auto insert = post("/commands", Json{{"type", "editing.insertEdit"},
                                               {"sourceAssetID", videoAsset.string()},
                                               {"trackID", track.string()},
                                               {"atTime", {0, 1}},
                                               {"sourceIn", {0, 1}},
                                               {"sourceOut", {4, 1}}});
    ASSERT_EQ(insert.status, 200) << insert.body;
    EXPECT_EQ(insert.json, Json::parse(R"({"success":true,"type":"editing.insertEdit"})"));
    // The list is taken before the split, so its first entry still names the clip that keeps its
    // id as the left part afterwards.
    const auto clips = timeline.clipsOnTrack(track);
    ASSERT_EQ(clips.size(), 1u);
    const auto timelineReply = get("/timeline").json;
    EXPECT_EQ(timelineReply["duration"], 4.0);
    EXPECT_EQ(timelineReply["videoTracks"][0]["clips"][0]["sourceAssetID"], videoAsset.string());

    const auto split =
        post("/commands", Json{{"type", "editing.splitClip"}, {"clipID", clips[0]->id().string()}, {"atTime", {5, 2}}});
    EXPECT_EQ(split.status, 200) << split.body;
    EXPECT_EQ(split.json, Json::parse(R"({"success":true,"type":"editing.splitClip"})"));
    ASSERT_EQ(timeline.clipsOnTrack(track).size(), 2u);
    // The cut at [5,2] is 2.5 s, which is where the right part has to begin.
    EXPECT_EQ(timeline.clipsOnTrack(track)[1]->startTime(), Rational(5, 2));

    const auto refused = post(
        "/commands", Json{{"type", "editing.splitClip"}, {"clipID", clips[0]->id().string()}, {"atTime", {40, 1}}});
    // After the split the clip runs to 2.5 s. At 24 frames a second the half second is 12 frames,
    // hence the end 00:00:02:12 in the message, while the asked cut at 40 s lies far outside.
    EXPECT_EQ(refused.status, 422);
    // The reply names why, with the times as the window shows them (at the project's 24 per second).
    EXPECT_EQ(refused.json["error"],
              "executionFailed(\"The cut at 00:00:40:00 is not inside the clip, which runs "
              "from 00:00:00:00 to 00:00:02:12\")");
    EXPECT_EQ(timeline.clipsOnTrack(track).size(), 2u);
}

TEST_F(RemoteControlTest, CommandsThatWouldDoNothingAreRefusedAndChangeNothing) {
    const auto [videoAsset, toneAsset] = importFixtures();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // Two clips of the whole half-second movie: no media beyond their cut for a transition.
    const auto first = *timeline.requestAddClip(videoAsset, track, Rational(0, 1), Rational(0, 1), Rational(1, 2));
    // It begins at 1/2 s, where the first clip ends. Both use their source from its first to its
    // last moment, so neither has spare frames to overlap.
    const auto second = *timeline.requestAddClip(videoAsset, track, Rational(1, 2), Rational(0, 1), Rational(1, 2));
    // The effect's name is given as "Blur", and the refusal of an unknown parameter below names
    // the effect by it.
    const auto added = post("/commands", Json{{"type", "effects.addEffect"},
                                              {"clipID", first.string()},
                                              {"pluginID", "builtin.gaussianBlur"},
                                              {"effectName", "Blur"}});
    ASSERT_EQ(added.status, 200) << added.body;
    const auto effect = engine->effectStacks().existingStack(first)->effects().front();
    const auto parameterNames = effect->parameters().allKeys();
    // Two records of what can be undone are compared before and after: the dispatcher's entries
    // and the coordinator's steps. A refused command must add to neither.
    const auto undoSteps = engine->dispatcher().undoEntries().size();
    const auto timelineSteps = engine->undoCoordinator().undoSteps().size();
    // A well-formed id that names nothing. The commands using it pass decoding and are refused for
    // the missing clip or asset.
    const auto nobody = Platform::Core::Uuid::random().string();

    struct Case {
        std::string what;
        Json body;
        std::string error;
    };
    // Apart from the defect under test the commands are complete, and the exact message is
    // required, so a refusal for another reason does not pass. The effects' durations and the
    // edits' times are pairs such as [1,5], 1/5 s.
    const std::vector<Case> cases = {
        {"a transition without media to overlap",
         {{"type", "effects.addTransition"},
          {"clipAID", first.string()},
          {"clipBID", second.string()},
          {"transitionType", "wipeLeft"},
          {"duration", {1, 5}}},
         "validationFailed(\"Not enough media beyond the cut for this transition\")"},
        {"a transition naming no clip",
         {{"type", "effects.addTransition"},
          {"clipAID", first.string()},
          {"clipBID", nobody},
          {"transitionType", "dissolve"},
          {"duration", {1, 5}}},
         "validationFailed(\"Clip not found: " + nobody + "\")"},
        {"a parameter the effect does not have",
         {{"type", "effects.setParameter"},
          {"clipID", first.string()},
          {"effectID", effect->id().string()},
          {"parameterName", "strength"},
          {"value", {{"float", {{"_0", 2.0}}}}}},
         "validationFailed(\"Effect Blur has no parameter strength\")"},
        {"an effect on no clip",
         {{"type", "effects.addEffect"}, {"clipID", nobody}, {"pluginID", "builtin.brightness"}, {"effectName", "B"}},
         "validationFailed(\"Clip not found: " + nobody + "\")"},
        {"a clip of no asset",
         {{"type", "editing.addClip"},
          {"sourceAssetID", nobody},
          {"trackID", track.string()},
          {"position", {2, 1}},
          {"sourceIn", {0, 1}},
          {"sourceOut", {1, 2}}},
         "validationFailed(\"Asset not found: " + nobody + "\")"},
        {"an insert of no asset",
         {{"type", "editing.insertEdit"},
          {"sourceAssetID", nobody},
          {"trackID", track.string()},
          {"atTime", {0, 1}},
          {"sourceIn", {0, 1}},
          {"sourceOut", {1, 2}}},
         "validationFailed(\"Asset not found: " + nobody + "\")"},
        {"an append of no asset",
         {{"type", "editing.appendAtEnd"},
          {"sourceAssetID", nobody},
          {"trackID", track.string()},
          {"sourceIn", {0, 1}},
          {"sourceOut", {1, 2}}},
         "validationFailed(\"Asset not found: " + nobody + "\")"},
        {"a connected clip of no asset",
         {{"type", "editing.placeOnTop"},
          {"sourceAssetID", nobody},
          {"position", {0, 1}},
          {"sourceIn", {0, 1}},
          {"sourceOut", {1, 2}}},
         "validationFailed(\"Asset not found: " + nobody + "\")"},
    };
    // The cases run one after the other against the same timeline. What they must not change is
    // checked once, after all of them.
    for (const Case& c : cases) {
        const auto reply = post("/commands", c.body);
        EXPECT_EQ(reply.status, 422) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.json["error"], c.error) << c.what;
    }
    EXPECT_EQ(timeline.clipsOnTrack(track).size(), 2u);
    EXPECT_TRUE(engine->transitionStore().isEmpty());
    EXPECT_EQ(engine->effectStacks().existingStack(first)->effects().size(), 1u);
    // The names before and after are compared because setting an unknown parameter could otherwise
    // leave a new entry in the effect.
    EXPECT_EQ(effect->parameters().allKeys(), parameterNames);
    // Looks with the call for existing stacks, to see that the refused effect did not leave an
    // empty stack behind for a clip that does not exist.
    EXPECT_FALSE(engine->effectStacks().existingStack(*Platform::Core::Uuid::parse(nobody)));
    EXPECT_EQ(engine->dispatcher().undoEntries().size(), undoSteps);
    EXPECT_EQ(engine->undoCoordinator().undoSteps().size(), timelineSteps);
}

TEST_F(RemoteControlTest, CommandRefusals) {
    // No such clip exists, and the case with a zero denominator uses it: the answer there is about
    // the time, so the body is checked before the clip is looked for.
    const auto clip = Platform::Core::Uuid::random().string();
    struct Case {
        std::string name;
        std::string body;
        int status;
        std::string error;  // empty: only the status is checked
    };
    const std::vector<Case> cases{
        {"empty", "", 400, "Empty body"},
        {"no type", "{\"clipID\":1}", 400, "Invalid JSON, expected {\"type\":\"...\", ...}"},
        {"not JSON", "{type", 400, "Invalid JSON, expected {\"type\":\"...\", ...}"},
        {"zero denominator", Json{{"type", "editing.splitClip"}, {"clipID", clip}, {"atTime", {1, 0}}}.dump(), 400,
         "Invalid time in \"atTime\": the denominator is zero"},
        {"unknown type", "{\"type\":\"no.such\"}", 422, "serializationFailed(\"Unknown command type: no.such\")"},
    };
    // 400 stands for a body that cannot be read as a command, 422 for one that can but is refused,
    // such as an unknown type.
    for (const auto& c : cases) {
        const auto reply = post("/commands", c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        if (!c.error.empty()) {
            EXPECT_EQ(reply.json["error"], c.error) << c.name;
        }
    }
    // A registered command whose fields do not decode is refused with the decoder's text.
    const auto missingField = post("/commands", Json{{"type", "playback.seek"}});
    // Without the command in the registry the same request would fail for its type and say nothing
    // about the missing field, so the reply is looked at only when the command is there.
    if (registered("playback.seek")) {
        EXPECT_EQ(missingField.status, 422);
        EXPECT_TRUE(missingField.json["error"].is_string());
    }
}

TEST_F(RemoteControlTest, NewProjectAndSpeedRampWorkThroughCommands) {
    const auto track = *OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // The asset id is made up, as the model does not ask for it to be imported. The clip covers 4
    // s from the start of its source.
    const auto clip = *OrvantaAPI::liveTimeline(*engine).requestAddClip(Platform::Core::Uuid::random(), track, {0, 1},
                                                                        {0, 1}, {4, 1});
    // The curve maps 4 s of output to 8 s of source, twice the normal speed on average. The text
    // is parsed here first, so a slip in the literal fails in the test and not as a refusal by the
    // server.
    auto reply = post("/commands", Json::parse(R"({"type": "editing.setSpeedRamp", "clipID": ")" + clip.string() +
                                               R"(", "curve": {"keyframes": [
        {"outputTime": 0, "sourceTime": 0, "outTangent": {"x": 0.25, "y": 0.25}, "inTangent": {"x": 0.75, "y": 0.75}},
        {"outputTime": 4, "sourceTime": 8, "outTangent": {"x": 0.25, "y": 0.25}, "inTangent": {"x": 0.75, "y": 0.75}}]}})"));
    EXPECT_EQ(reply.status, 200) << reply.json.dump();
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*engine).clip(clip)->speedRamp());
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).clip(clip)->speedRamp()->keyframes.size(), 2u);

    // Replaces the open project. The timeline is fetched again below instead of through a
    // reference from before.
    reply = post("/commands", Json::parse(R"({"type": "project.new", "name": "Reel 2"})"));
    EXPECT_EQ(reply.status, 200) << reply.json.dump();
    EXPECT_EQ(engine->project().name, "Reel 2");
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).allClips().empty());
}

TEST_F(RemoteControlTest, ScriptReportsEachEntrysRealResult) {
    auto reply =
        post("/script", Json::parse(R"([{"type":"addTrack"},{"type":"addTrack","trackType":"audio","index":7}])"));
    // Index 7 is accepted although there is no audio track yet, and both entries count as
    // executed.
    EXPECT_EQ(reply.json, Json::parse(R"({"errors":[],"executed":2,"undone":0,"redone":0,"total":2})"));
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).videoTracks().size(), 1u);
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).audioTracks().size(), 1u);
    // The edits went through the dispatcher into the one undo history, like those of "/commands".
    ASSERT_EQ(engine->undoCoordinator().undoSteps().size(), 2u);
    // The step on top of the history carries the command's own description, as it would after an
    // edit made elsewhere.
    EXPECT_EQ(engine->undoCoordinator().undoDescription(), "Add Track");

    // The undo takes back the audio track, the unknown entry is reported, and the redo brings the
    // track back. An unknown entry does not stop the ones after it, so 2 of 3 are executed.
    reply = post("/script", Json::parse(R"([{"type":"undo"},{"type":"bogus"},{"type":"redo"}])"));
    EXPECT_EQ(
        reply.json,
        Json::parse(R"({"errors":["bogus: Unknown command: bogus"],"executed":2,"undone":1,"redone":1,"total":3})"));
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).audioTracks().size(), 1u);

    // An edit the dispatcher refuses is reported with its error, as "/commands" would answer it; nothing to
    // redo still counts.
    reply = post("/script", Json::parse(R"([{"type":"bladeAll"},{"type":"bladeAll","time":1},{"type":"redo"}])"));
    // The first cut lacks its time and the second finds no clip at 1 s. The redo has nothing to
    // redo, so it is executed but "redone" stays 0.
    EXPECT_EQ(reply.json, Json::parse(R"j({"errors":["bladeAll: Missing field: time",
                                                     "bladeAll: executionFailed(\"No clip lies across 00:00:01:00 to cut\")"],
                                           "executed":1,"undone":0,"redone":0,"total":3})j"));

    // Track positions are clamped by the model: a negative index puts the track first, a huge one last.
    reply = post("/script", Json::parse(R"([{"type":"addTrack","trackType":"audio","index":-1},
                                             {"type":"addTrack","trackType":"audio","index":9000000000}])"));
    EXPECT_EQ(reply.json, Json::parse(R"({"errors":[],"executed":2,"undone":0,"redone":0,"total":2})"));
    const auto& audio = OrvantaAPI::liveTimeline(*engine).audioTracks();
    // One audio track from the first script and two from this one. Their names follow the order in
    // which they were made, so the names show where each was placed: A2 went in front of A1 and A3
    // behind it.
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(audio[0]->name(), "A2");
    EXPECT_EQ(audio[1]->name(), "A1");
    EXPECT_EQ(audio[2]->name(), "A3");

    // More undos than the history holds (its four track additions): every one counts as carried out, and
    // "undone" says how many stepped.
    reply = post("/script", Json::parse(R"([{"type":"undo"},{"type":"undo"},{"type":"undo"},{"type":"undo"},
                                             {"type":"undo"},{"type":"undo"},{"type":"redo"}])"));
    // The first script added two tracks and the last one two more, so four of the six undos find
    // something to take back. All six and the redo are executed, which makes 7.
    EXPECT_EQ(reply.json, Json::parse(R"({"errors":[],"executed":7,"undone":4,"redone":1,"total":7})"));

    // An empty script is valid and does nothing, unlike an empty body.
    EXPECT_EQ(post("/script", std::string("[]")).json,
              Json::parse(R"({"errors":[],"executed":0,"undone":0,"redone":0,"total":0})"));
}

// A fresh engine registers its command handlers one per turn of the main executor after it is made. Until
// it has, "/health" says so, and commands that arrive wait for the handlers instead of failing for want of one.
TEST_F(RemoteControlTest, CommandsSentBeforeTheHandlersAreRegisteredWaitForThem) {
    // Set before the engine is made, so that the engine's dispatcher picks up this executor.
    Platform::Core::MainExecutorScope scope(counting);
    // The engine's dispatcher keeps the executor it was made on: the engine goes before `counting` does,
    // however the test ends.
    struct AtExit {
        std::function<void()> run;
        // A destructor runs on an early return from a failed assertion too. Being declared after
        // the scope, this object is destroyed before it, so the engine goes while the counting
        // executor is still in place.
        ~AtExit() { run(); }
    } release{[this] {
        engine.reset();
        // Jobs still queued when the engine goes are run off here, while the objects they were
        // posted through still exist.
        loop.runUntilIdle();
    }};

    // Takes the place of the fixture's engine, whose handlers are already registered. From here on
    // this thread must not turn the loop until the early requests are in.
    engine = makeEngine("Fresh");
    engine->network().start({.port = 0, .host = "127.0.0.1", .maxConnections = 10});
    port = engine->network().server()->port();
    // Guards the point of the test: had the handlers been ready already, nothing below would show
    // any waiting.
    ASSERT_FALSE(engine->handlersRegistered());

    // Answered on the server's own thread while the main executor has not turned yet.
    const auto early = TestSupport::parseReply(std::async(std::launch::async, [port = port] {
                                                   return TestSupport::exchange(
                                                       port, {TestSupport::httpRequest("GET", "/health", port)});
                                               }).get());
    // A script can tell starting from ready by the status alone, 503 against the 200 checked at
    // the end.
    EXPECT_EQ(early.status, 503);
    EXPECT_EQ(early.body, R"({"status":"starting"})");

    // One request for each of the two routes that run commands. Both are sent while no handler can
    // be counted on.
    auto command = std::async(std::launch::async, [port = port] {
        return TestSupport::exchange(
            port, {TestSupport::httpRequest("POST", "/commands", port,
                                            R"({"type":"editing.addTrack","trackType":"video","atIndex":0})")});
    });
    auto script = std::async(std::launch::async, [port = port] {
        return TestSupport::exchange(
            port, {TestSupport::httpRequest("POST", "/script", port, R"([{"type":"addTrack","trackType":"audio"}])")});
    });
    // Both have reached the main executor's queue behind the registration.
    while (counting.foreignPosts.load() < 2) std::this_thread::yield();
    // Still nothing has turned the loop, so both requests did arrive before the registration was
    // complete.
    EXPECT_FALSE(engine->handlersRegistered());
    // The loop now runs the registration and then the waiting requests. Both have to end in
    // success, not in an error about a missing handler.
    ASSERT_TRUE(loop.runUntil([&] {
        return command.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               script.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    const auto commandReply = TestSupport::parseReply(command.get());
    EXPECT_EQ(commandReply.status, 200) << commandReply.body;
    EXPECT_EQ(Json::parse(TestSupport::parseReply(script.get()).body),
              Json::parse(R"({"errors":[],"executed":1,"undone":0,"redone":0,"total":1})"));
    // The tracks are really there, one from each request, so the replies did not merely claim
    // success.
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).videoTracks().size(), 1u);
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).audioTracks().size(), 1u);
    EXPECT_EQ(get("/health").json, Json::parse(R"({"status":"ok"})"));
}

// An export started over HTTP can be stopped over HTTP: "export.cancel" ends it as cancelled and leaves no file;
// with none running the cancel is refused.
TEST_F(RemoteControlTest, ARunningExportIsCancelledOverHttp) {
    const auto [videoAsset, toneAsset] = importFixtures();
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    // The clip lasts 1/2 s. The speed of 1/7200 set next stretches it to 3600 s.
    const auto clip = *timeline.requestAddClip(videoAsset, *track, Rational(0, 1), Rational(0, 1), Rational(1, 2));
    // Slowed down to an hour: an export that would run far longer than this test.
    ASSERT_TRUE(timeline.requestSpeedChange(clip, 1.0 / 7200.0));
    TestSupport::TempDir out;
    // The movie goes into a folder of its own, where its absence can be checked at the end.
    const auto movie = out / "long.mp4";
    const Json start{{"type", "export.start"}, {"outputURL", "file://" + movie.string()}, {"preset", "h264_1080p"}};
    // The reply to the start comes when the export has ended, so the request waits on its own
    // thread while the test goes on to cancel it.
    auto exporting = std::async(std::launch::async, [port = port, body = start.dump()] {
        return TestSupport::exchange(port, {TestSupport::httpRequest("POST", "/commands", port, body)});
    });
    // A cancel sent before the export is running would be refused, as the last request of this
    // test shows.
    ASSERT_TRUE(loop.runUntil([&] { return engine->exportProgress().isExporting(); }));
    // The server answers this on a second connection while the first is still waiting for its
    // export.
    const auto cancel = post("/commands", Json{{"type", "export.cancel"}});
    EXPECT_EQ(cancel.status, 200) << cancel.body;
    // Given five minutes explicitly, because an encoder on a busy machine may take a while to
    // stop. That is still far less than an hour of video would need.
    ASSERT_TRUE(loop.runUntil([&] { return exporting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              std::chrono::minutes(5)));
    const auto ended = TestSupport::parseReply(exporting.get());
    // The script that started the export is told that it did not finish: a cancelled export is an
    // error to it, while the cancel itself was a success.
    EXPECT_EQ(ended.status, 422);
    EXPECT_NE(ended.body.find("cancelled"), std::string::npos) << ended.body;
    EXPECT_FALSE(engine->exportProgress().isExporting());
    // An export broken off must not leave a partial movie that could be taken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(movie));
    const auto none = post("/commands", Json{{"type", "export.cancel"}});
    EXPECT_EQ(none.status, 422);
    EXPECT_EQ(none.json["error"], "validationFailed(\"No export is running\")");
}

TEST_F(RemoteControlTest, ScriptValuesAreCheckedBeforeAnyEntryRuns) {
    // A script's body and the error it must give; the status is 400 for all of them.
    struct Case {
        std::string body;
        std::string error;
    };
    // From the third case on, a valid entry that adds a track stands before the faulty one. If
    // entries were checked only as they came up, that track would be added before the error was
    // found.
    const std::vector<Case> cases{
        {"", "Empty body"},
        {"{}", "Expected JSON array of command objects"},
        {R"([{"type":"addTrack"},{"index":1}])", "Expected JSON array of command objects"},
        {R"([{"type":"addTrack"},{"type":"bladeAll","time":1.5}])", "Expected JSON array of command objects"},
        {R"([{"type":"addTrack"},{"type":"bladeAll","time":-3}])", "Time out of range: -3 in \"bladeAll\""},
    };
    for (const auto& c : cases) {
        const auto reply = post("/script", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.json["error"], c.error) << c.body;
    }
    // No track at all, so the valid first entries were not run either.
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).videoTracks().empty());
}

TEST_F(RemoteControlTest, BodiesAreReadWholeUpToTheLimit) {
    // A 60,000-byte script whose closing bracket arrives in a later segment than the head.
    std::string body = R"([{"type":"addTrack"})";
    // The opening is 20 bytes and the bracket 1, so 59979 spaces are added. JSON allows spaces
    // there, which makes the body long without changing what it says.
    body += std::string(60000 - body.size() - 1, ' ');
    body += "]";
    ASSERT_EQ(body.size(), 60000u);
    const auto request = TestSupport::httpRequest("POST", "/script", port, body);
    // The second piece holds the last 1000 bytes of the body, including the closing bracket. A
    // server that parsed after its first read would find the array unfinished.
    const auto split = request.size() - 1000;
    const auto reply = send({request.substr(0, split), request.substr(split)});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json["executed"], 1);

    // One bracket, 69998 spaces and another bracket make 70000 bytes: valid JSON, refused for its
    // size alone with 413.
    std::string large = "[" + std::string(69998, ' ') + "]";
    EXPECT_EQ(post("/script", large).status, 413);
    // Just the track of the first script.
    EXPECT_EQ(OrvantaAPI::liveTimeline(*engine).videoTracks().size(), 1u);
}

TEST_F(RemoteControlTest, WebPagesAndForeignHostsAreRefused) {
    // The Host line is a proper local one. The Origin header, which browsers add to requests made
    // by a web page, is what gets this request refused.
    const auto origin = send({"GET /timeline HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nOrigin: http://example.org\r\n\r\n"});
    EXPECT_EQ(origin.status, 403);
    // No Origin here, but a Host that is not this machine, as happens when a foreign name is made
    // to resolve to the loopback address.
    const auto host = send(
        {"POST /script HTTP/1.1\r\nHost: attacker.example\r\nContent-Length: 20\r\n\r\n[{\"type\":\"addTrack\"}]"});
    EXPECT_EQ(host.status, 403);
    // The refused script did not run.
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).videoTracks().empty());
    // HTTP/1.0 does not require a Host header, so a request without one is still answered.
    EXPECT_EQ(send({"GET /health HTTP/1.0\r\n\r\n"}).status, 200);
}

TEST_F(RemoteControlTest, EffectsEditStacksThroughTheEffectCommands) {
    const auto [videoAsset, toneAsset] = importFixtures();
    const auto clip = addVideoClip(videoAsset).string();
    const auto* brightness = EffectsEngine::BuiltInEffects::descriptor("builtin.brightness");
    ASSERT_NE(brightness, nullptr);
    // The name is taken from the catalogue and not written out here, so the test does not depend
    // on what the parameter is called.
    const auto parameter = brightness->parameterDescriptors.at(0).name();

    // This route takes the effect's catalogue id in the field "effectName", and gives back the id
    // of the new effect on the clip.
    auto reply = post("/effects", Json{{"action", "add"}, {"clipID", clip}, {"effectName", "builtin.brightness"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["success"], true);
    EXPECT_EQ(reply.json["effectName"], "builtin.brightness");
    // The engine's own stack for the clip. The checks after later requests read it again to see
    // their effect.
    const auto stack = engine->effectStacks().existingStack(*Platform::Core::Uuid::parse(clip));
    ASSERT_TRUE(stack);
    ASSERT_EQ(stack->effects().size(), 1u);
    EXPECT_EQ(stack->effects()[0]->id().string(), reply.json["effectID"]);
    // The edit went through the dispatcher and can be undone, like one sent to "/commands".
    EXPECT_TRUE(engine->dispatcher().canUndo());

    // Here the effect is named by its place in the clip's stack, starting at 0, and not by its id.
    reply = post("/effects", Json{{"action", "setParameter"},
                                  {"clipID", clip},
                                  {"effectIndex", 0},
                                  {"parameterName", parameter},
                                  {"value", 0.25}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    // The time [1,2] is 1/2 s. The first keyframe of a parameter makes a track for it, so one
    // track is expected.
    reply = post("/effects", Json{{"action", "addKeyframe"},
                                  {"clipID", clip},
                                  {"effectIndex", 0},
                                  {"parameterName", parameter},
                                  {"value", 0.5},
                                  {"time", {1, 2}}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(stack->effects()[0]->keyframeTracks().size(), 1u);

    struct Case {
        std::string name;
        Json body;
        int status;
        std::string error;
    };
    const auto unknownClip = Platform::Core::Uuid::random().string();
    // The 422 cases could be read but not carried out, for an unknown effect, clip, index or
    // parameter or a value out of range. The 400 cases have a field that is missing or of the
    // wrong form: a fractional index and a time of three numbers count as missing fields.
    const std::vector<Case> cases{
        {"not in catalogue",
         {{"action", "add"}, {"clipID", clip}, {"effectName", "bogus"}},
         422,
         "validationFailed(\"Unknown effect: bogus\")"},
        {"unknown clip",
         {{"action", "add"}, {"clipID", unknownClip}, {"effectName", "builtin.brightness"}},
         422,
         "validationFailed(\"Unknown clip: " + unknownClip + "\")"},
        {"index out of range",
         {{"action", "setParameter"}, {"clipID", clip}, {"effectIndex", 3}, {"parameterName", parameter}, {"value", 1}},
         422,
         "executionFailed(\"Effect index 3 out of range\")"},
        {"negative index",
         {{"action", "setParameter"},
          {"clipID", clip},
          {"effectIndex", -1},
          {"parameterName", parameter},
          {"value", 1}},
         422,
         "executionFailed(\"Effect index -1 out of range\")"},
        {"unknown parameter",
         {{"action", "setParameter"}, {"clipID", clip}, {"effectIndex", 0}, {"parameterName", "nope"}, {"value", 1}},
         422,
         ""},
        // Beyond the declared range: refused by name and range, before the renderer could stall on it.
        {"out of range",
         {{"action", "setParameter"},
          {"clipID", clip},
          {"effectIndex", 0},
          {"parameterName", parameter},
          {"value", 1e6}},
         422,
         ""},
        {"keyframe out of range",
         {{"action", "addKeyframe"},
          {"clipID", clip},
          {"effectIndex", 0},
          {"parameterName", parameter},
          {"value", -3e8},
          {"time", {1, 1}}},
         422,
         ""},
        {"zero denominator",
         {{"action", "addKeyframe"},
          {"clipID", clip},
          {"effectIndex", 0},
          {"parameterName", parameter},
          {"value", 1},
          {"time", {1, 0}}},
         400,
         "Invalid time: the denominator is zero"},
        {"three numbers",
         {{"action", "addKeyframe"},
          {"clipID", clip},
          {"effectIndex", 0},
          {"parameterName", parameter},
          {"value", 1},
          {"time", {1, 2, 3}}},
         400,
         "Missing effectIndex/parameterName/value/time"},
        {"no effect name", {{"action", "add"}, {"clipID", clip}}, 400, "Missing effectName"},
        {"fractional index",
         {{"action", "setParameter"},
          {"clipID", clip},
          {"effectIndex", 0.5},
          {"parameterName", parameter},
          {"value", 1}},
         400,
         "Missing effectIndex/parameterName/value"},
        {"bad clip id",
         {{"action", "add"}, {"clipID", "nope"}, {"effectName", "builtin.brightness"}},
         400,
         "Expected {action, clipID, ...}"},
        {"unknown action", {{"action", "explode"}, {"clipID", clip}}, 400, "Unknown action: explode"},
    };
    for (const auto& c : cases) {
        reply = post("/effects", c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // An empty text in the table means that the status alone is checked for that case.
        if (!c.error.empty()) {
            EXPECT_EQ(reply.json["error"], c.error) << c.name;
        }
    }
    EXPECT_EQ(stack->effects().size(), 1u);
    EXPECT_EQ(stack->effects()[0]->keyframeTracks().size(), 1u);
    // Still the value set at the beginning, so none of the refused requests changed the parameter,
    // not even the one that asked for 1e6.
    EXPECT_EQ(stack->effects()[0]->parameters().get(parameter), CoreMediaPlus::ParameterValue::ofFloat(0.25));
    // 2 lies just outside the range of -1...1. The message has to name both the parameter and its
    // range, which tells a script what would be accepted.
    const auto outOfRange = post("/effects", Json{{"action", "setParameter"},
                                                  {"clipID", clip},
                                                  {"effectIndex", 0},
                                                  {"parameterName", parameter},
                                                  {"value", 2}})
                                .json["error"]
                                .get<std::string>();
    EXPECT_NE(outOfRange.find(parameter), std::string::npos) << outOfRange;
    EXPECT_NE(outOfRange.find("-1...1"), std::string::npos) << outOfRange;
    EXPECT_FALSE(engine->effectStacks().existingStack(*Platform::Core::Uuid::parse(unknownClip)));
    // An empty body gets this route's own message, not the "Empty body" of the other routes.
    EXPECT_EQ(post("/effects", std::string()).json["error"], "Expected {action, clipID, ...}");
}

TEST_F(RemoteControlTest, RebuildReportsWhetherAPlayerWasBuilt) {
    // The timeline has no clips yet, so there is nothing to build a player from, and the reply
    // says so instead of reporting success.
    auto reply = post("/rebuild", std::string());
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.json["error"], "Nothing to rebuild: no clip has imported media");

    const auto [videoAsset, toneAsset] = importFixtures();
    addVideoClip(videoAsset);
    // The count is compared with its value from just before the request, because importing and
    // adding a clip may have caused rebuilds of their own.
    const auto before = engine->playbackRebuildCount();
    reply = post("/rebuild", std::string());
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json, Json::parse(R"({"success":true,"rebuilt":true})"));
    EXPECT_GT(engine->playbackRebuildCount(), before);
}

// The listening sockets on `port` in a /proc/net table, as "address:state" (hexadecimal, as the kernel writes).
std::vector<std::string> listenersOn(const std::string& table, std::uint16_t port) {
    std::ifstream in(table);
    std::string line;
    // The first line of the table holds the column titles.
    std::getline(in, line);
    std::vector<std::string> found;
    char portHex[8];
    // The table writes ports as four upper-case hexadecimal digits: port 8080 is 1F90. The buffer
    // of 8 holds the digits and the closing zero.
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // The first four columns, separated by spaces: the entry's number, the local address with
        // its port, the remote one, and the state. The rest of the line is not read.
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket. For a match, the part of the local address before the
        // colon is returned, without the port and the state.
        if (state == "0A" && local.substr(local.find(':') + 1) == portHex)
            found.push_back(local.substr(0, local.find(':')));
    }
    return found;
}

TEST_F(RemoteControlTest, StartingTwiceLeavesOneListenerOnLoopbackOnly) {
    // Started twice more on the port already in use by this very server. That can work only if the
    // running server gives the port up first.
    engine->network().start({.port = port, .host = "127.0.0.1", .maxConnections = 10});
    engine->network().start({.port = port, .host = "127.0.0.1", .maxConnections = 10});
    EXPECT_TRUE(engine->network().isRunning());
    EXPECT_EQ(listenersOn("/proc/net/tcp", port), std::vector<std::string>{"0100007F"});
    EXPECT_TRUE(listenersOn("/proc/net/tcp6", port).empty());
    EXPECT_EQ(get("/health").status, 200);

    // Listening on all interfaces is refused with an exception. The server that was running is
    // gone after it too, as the checks below show, so a failed start leaves none.
    EXPECT_THROW(engine->network().start({.port = port, .host = "0.0.0.0", .maxConnections = 10}), std::system_error);
    EXPECT_FALSE(engine->network().isRunning());
    EXPECT_EQ(engine->network().server(), nullptr);
    EXPECT_TRUE(listenersOn("/proc/net/tcp", port).empty());
}

// The engine owns its server, so letting the engine go is enough; the test does not stop the
// network itself.
TEST_F(RemoteControlTest, ReleasingTheEngineClosesTheListener) {
    engine.reset();
    // Anything the engine left on the loop gets to run before the port is tried.
    loop.runUntilIdle();
    // Nobody listens any more, so connecting is refused and the client socket's constructor
    // throws.
    EXPECT_THROW(TestSupport::LoopbackSocket{port}, std::runtime_error);
}

}  // namespace
