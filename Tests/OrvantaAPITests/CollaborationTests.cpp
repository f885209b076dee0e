// Live collaboration between two real engines in one process, connected through a relay on 127.0.0.1:
// edits on either side appear on the other with the same times, bursts converge, a relay that dies in the
// middle loses nothing, and hostile peers change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "OrvantaAPI/Facades/CollaborationAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPITests/EngineFixture.h"
#include "Platform/Core/Log.h"
#include "Platform/Net/WebSocketClient.h"
#include "Support/WebSocketRelay.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace std::chrono_literals;
using CollaborationKit::CRDTIdentifier;
using CollaborationKit::Uuid;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;

// The timeline as both sites must show it: tracks in order with their clips by start (asset, start, source
// range, speed), and the number of subtitle tracks.
std::string canonicalDump(const TimelineKit::TimelineModel& timeline) {
    std::ostringstream out;
    const auto dumpTrack = [&](const char* kind, const Uuid& id) {
        // Sorted by content: clips with equal starts are ordered by their ids, which each site makes itself.
        std::vector<std::string> clips;
        for (const auto& clip : timeline.clipsOnTrack(id))
            clips.push_back(" [" + clip->sourceAssetID().string().substr(0, 8) + " @" +
                            clip->startTime().description() + " " + clip->sourceIn().description() + "-" +
                            clip->sourceOut().description() + " x" + std::to_string(clip->speed()) + "]");
        std::sort(clips.begin(), clips.end());
        out << kind << ":";
        for (const auto& clip : clips) out << clip;
        out << "\n";
    };
    for (const auto& track : timeline.videoTracks()) dumpTrack("V", track->id());
    for (const auto& track : timeline.audioTracks()) dumpTrack("A", track->id());
    out << "S" << timeline.subtitleTracks().size() << "\n";
    return out.str();
}

std::size_t linesWith(const Platform::Core::Log::Capture& log, const std::string& text) {
    const auto lines = log.lines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != line.npos; }));
}

class CollaborationTest : public OrvantaAPITesting::EngineTest {
protected:
    void SetUp() override {
        relay = std::make_unique<TestSupport::WebSocketRelay>();
        startBoth();
    }
    void TearDown() override {
        other.reset();
        OrvantaAPITesting::EngineTest::TearDown();
    }

    void startBoth() {
        for (auto* site : {engine.get(), other.get()})
            untilForwardedTo(*site, [&] { site->collaboration().startSession("127.0.0.1", relay->port()); });
    }
    // Connects `site` again and waits until the relay forwards to it.
    void reconnect(OrvantaAPI::OrvantaEngine& site) {
        untilForwardedTo(site, [&] {
            site.collaboration().connect(*site.collaboration().activeSession(), "127.0.0.1", relay->port());
        });
    }
    // Runs `connect` and waits until the site is connected and the relay has taken its connection in. The
    // relay forwards only to connections it holds, and a site sees its connection open a moment before the
    // relay takes it in: a peer that sent in that moment would not reach it.
    void untilForwardedTo(OrvantaAPI::OrvantaEngine& site, const std::function<void()>& connect) {
        const auto acceptedBefore = relay->connectionsAccepted();
        connect();
        ASSERT_TRUE(loop.runUntil([&] {
            return site.collaboration().activeSession()->isConnected() && relay->connectionsAccepted() > acceptedBefore;
        }));
    }
    // Waits until both timelines read alike and no operation is queued or travelling. This is checked after
    // every job, so the cheap counts come first: dumping two timelines of hundreds of clips after each of
    // hundreds of received edits took most of a sanitizer build's time, close to any bound on the wait.
    bool converge() {
        return loop.runUntil(
            [&] {
                const auto& a = OrvantaAPI::liveTimeline(*engine);
                const auto& b = OrvantaAPI::liveTimeline(*other);
                return quiet(*engine) && quiet(*other) && a.allClips().size() == b.allClips().size() &&
                       canonicalDump(a) == canonicalDump(b);
            },
            120s);
    }
    static bool quiet(OrvantaAPI::OrvantaEngine& site) {
        const auto& session = *site.collaboration().activeSession();
        return session.pendingCount() == 0 && session.inFlightCount() == 0 &&
               site.collaboration().bridge()->heldCount() == 0;
    }

    // A client on the relay that writes whatever it is given: a peer speaking the protocol by hand.
    std::unique_ptr<Platform::Net::WebSocketClient> connectRawClient() {
        auto client = std::make_unique<Platform::Net::WebSocketClient>(loop);
        auto opened = std::make_shared<bool>(false);
        Platform::Net::WebSocketClient::Events events;
        events.opened = [opened] { *opened = true; };
        client->connect("127.0.0.1", relay->port(), "/sync", std::move(events));
        EXPECT_TRUE(loop.runUntil([&] { return *opened; }));
        return client;
    }
    // Connects both engines again once the relay has read `messages` from everyone since `readBefore`: a
    // flood still travelling through the relay would otherwise reach the new connections as well (a new link
    // admits a burst of its own) and cut them off again.
    void reconnectBoth(std::uint64_t readBefore = 0, std::uint64_t messages = 0) {
        ASSERT_TRUE(loop.runUntil([&] { return relay->messagesRead() >= readBefore + messages; }, 120s))
            << relay->messagesRead() - readBefore << " of " << messages << " messages read";
        for (auto* site : {engine.get(), other.get()}) reconnect(*site);
    }
    bool neitherConnected() const {
        return !engine->collaboration().activeSession()->isConnected() &&
               !other->collaboration().activeSession()->isConnected();
    }
    // What a site received before a pause of the peers' burst pause stays when a later flood is taken back.
    // Waiting it out is a lower bound on time, whatever the machine's speed.
    void letTheBurstEnd() { loop.runFor(CollaborationKit::PeerLimits{}.burstPause + 500ms); }

    std::unique_ptr<TestSupport::WebSocketRelay> relay;
    std::shared_ptr<OrvantaAPI::OrvantaEngine> other = makeEngine("Other");
    const Uuid asset = Uuid::random();
};

TEST_F(CollaborationTest, EditsOnEitherSideAppearOnTheOtherWithTheSameTimes) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    auto& b = OrvantaAPI::liveTimeline(*other);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    const Uuid a1 = *a.requestTrackInsert(0, TrackType::audio);
    const Uuid first = *a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(4, 1));
    const Uuid second = *a.requestAddClip(asset, v1, Rational(6, 1), Rational(1, 1), Rational(3, 1));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    ASSERT_EQ(b.videoTracks().size(), 1u);
    const Uuid bV1 = b.videoTracks()[0]->id();
    const auto bClips = b.clipsOnTrack(bV1);
    ASSERT_EQ(bClips.size(), 2u);
    EXPECT_EQ(bClips[1]->startTime(), Rational(6, 1));

    // Edits on the other side: move, trim both edges, add on the audio track, delete.
    ASSERT_TRUE(b.requestClipMove(bClips[1]->id(), bV1, Rational(10, 1)));
    ASSERT_TRUE(b.requestClipResize(bClips[0]->id(), TrimEdge::leading, Rational(1, 2)));
    ASSERT_TRUE(b.requestClipResize(bClips[0]->id(), TrimEdge::trailing, Rational(3, 1)));
    const Uuid bA1 = b.audioTracks()[0]->id();
    ASSERT_TRUE(b.requestAddClip(asset, bA1, Rational(7, 2), Rational(0, 1), Rational(2, 1)));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(a.clip(second)->startTime(), Rational(10, 1));
    EXPECT_EQ(a.clip(first)->startTime(), Rational(1, 2));
    EXPECT_EQ(a.clip(first)->sourceIn(), Rational(1, 2));
    EXPECT_EQ(a.clip(first)->sourceOut(), Rational(3, 1));
    EXPECT_EQ(a.clipsOnTrack(a1).size(), 1u);

    // A fit-to-fill sends its add and its resize, in that order; a track added and filled at once arrives whole.
    ASSERT_TRUE(a.requestFitToFill(asset, v1, Rational(20, 1), Rational(0, 1), Rational(4, 1), Rational(2, 1)));
    const Uuid v2 = *a.requestTrackInsert(1, TrackType::video);
    ASSERT_TRUE(a.requestAddClip(asset, v2, Rational(3, 1), Rational(0, 1), Rational(1, 1)));
    ASSERT_TRUE(a.requestClipDelete(first));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(b.videoTracks().size(), 2u);

    // Removing a track on one side removes it on the other.
    ASSERT_TRUE(b.requestTrackRemove(bA1));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_TRUE(a.audioTracks().empty());
    // Nothing echoes back: each side applied each remote edit once, with its own undo step.
    EXPECT_EQ(a.videoTracks().size(), 2u);
}

// A peer is held to the timeline's length like a local edit: a site without that bound (an older or hostile
// one) placing a clip at 10^9 s changes nothing here.
TEST_F(CollaborationTest, PeersCannotMakeTheTimelineLongerThanAHundredHours) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    auto& b = OrvantaAPI::liveTimeline(*other);
    b.setDurationLimit(std::nullopt);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    const Uuid kept = *a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(1, 1));
    ASSERT_TRUE(converge());
    const std::string before = canonicalDump(a);
    const Uuid bV1 = b.videoTracks()[0]->id();
    ASSERT_TRUE(b.requestAddClip(asset, bV1, Rational(1'000'000'000, 1), Rational(0, 1), Rational(1, 1)));
    ASSERT_TRUE(loop.runUntil([&] { return quiet(*engine) && quiet(*other); }, 60s));
    EXPECT_EQ(canonicalDump(a), before);
    EXPECT_EQ(a.duration(), Rational(1, 1));
    EXPECT_TRUE(a.clip(kept));
}

TEST_F(CollaborationTest, SpeedChangesReachTheOtherSite) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    auto& b = OrvantaAPI::liveTimeline(*other);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    const Uuid clip = *a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(4, 1));
    ASSERT_TRUE(a.requestFitToFill(asset, v1, Rational(10, 1), Rational(0, 1), Rational(4, 1), Rational(2, 1)));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    const auto bClips = b.clipsOnTrack(b.videoTracks()[0]->id());
    ASSERT_EQ(bClips.size(), 2u);
    EXPECT_EQ(bClips[1]->speed(), 2.0);
    EXPECT_EQ(bClips[1]->sourceOut(), Rational(2, 1));

    // A speed change on either side, and back: the speed and the rescaled range arrive together.
    ASSERT_TRUE(a.requestSpeedChange(clip, 0.5));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(bClips[0]->speed(), 0.5);
    EXPECT_EQ(bClips[0]->sourceOut(), Rational(8, 1));
    ASSERT_TRUE(b.requestSpeedChange(bClips[0]->id(), 1.0));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(a.clip(clip)->speed(), 1.0);
    EXPECT_EQ(a.clip(clip)->sourceOut(), Rational(4, 1));
    // A received speed change is undone on the site that received it, like its own edits.
    for (int step = 0; step < 3 && a.clip(clip)->speed() != 0.5; ++step) ASSERT_TRUE(a.undoManager().undo());
    EXPECT_EQ(a.clip(clip)->speed(), 0.5);
    EXPECT_EQ(a.clip(clip)->sourceOut(), Rational(8, 1));
}

// Both sides change one clip at once (neither hears of the other's change before making its own): both end with
// the same one. A change made after hearing of another's then wins on both sides, whichever site made which.
TEST_F(CollaborationTest, ConcurrentChangesOfOneClipEndAlike) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    auto& b = OrvantaAPI::liveTimeline(*other);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    const Uuid clip = *a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(8, 1));
    ASSERT_TRUE(converge());
    const Uuid bClip = b.clipsOnTrack(b.videoTracks()[0]->id())[0]->id();
    // This site's clock runs far ahead, as that of a site that held a thousand items when it started does: the
    // other's later changes must still rank after its own.
    for (int i = 0; i < 1000; ++i) engine->collaboration().activeSession()->nextIdentifier();
    struct Case {
        const char* what;
        std::function<bool(TimelineKit::TimelineModel&, const Uuid&, int)> change;
    };
    const std::vector<Case> cases{
        {"trailing trims",
         [](auto& timeline, const Uuid& id, int n) {
             return bool(timeline.requestClipResize(id, TrimEdge::trailing, Rational(2 + n, 1)));
         }},
        {"leading trims",
         [](auto& timeline, const Uuid& id, int n) {
             const auto& target = *timeline.clip(id);
             return bool(timeline.requestClipResize(id, TrimEdge::leading, target.startTime() + Rational(n, 4)));
         }},
        {"speed changes",
         [](auto& timeline, const Uuid& id, int n) { return bool(timeline.requestSpeedChange(id, 1.0 + n / 4.0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change(a, clip, 1));
        ASSERT_TRUE(c.change(b, bClip, 2));
        ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
        ASSERT_TRUE(c.change(b, bClip, 3));
        ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
        const std::string afterB = canonicalDump(b);
        ASSERT_TRUE(c.change(a, clip, 4));
        ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
        EXPECT_NE(canonicalDump(b), afterB);
    }
}

// Tracks inserted on both sides at once, at the front and between others, end in the same order.
TEST_F(CollaborationTest, TrackOrderConvergesWhenBothSidesInsertAtOnce) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    auto& b = OrvantaAPI::liveTimeline(*other);
    // Each track gets a clip at a start of its own, so the dump tells the tracks apart.
    int mark = 0;
    const auto insertTrack = [&](TimelineKit::TimelineModel& timeline, std::int64_t at, TrackType type) {
        const Uuid track = *timeline.requestTrackInsert(at, type);
        ASSERT_TRUE(timeline.requestAddClip(asset, track, Rational(++mark, 1), Rational(0, 1), Rational(1, 1)));
    };
    insertTrack(a, 0, TrackType::video);
    insertTrack(a, 1, TrackType::video);
    insertTrack(a, 0, TrackType::audio);
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);

    // Neither side hears of the other's inserts before making its own.
    insertTrack(a, 0, TrackType::video);
    insertTrack(b, 0, TrackType::video);
    insertTrack(b, 0, TrackType::video);
    insertTrack(a, 2, TrackType::video);
    insertTrack(b, 1, TrackType::video);
    insertTrack(b, 0, TrackType::audio);
    insertTrack(a, 1, TrackType::audio);
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(a.videoTracks().size(), 7u);
    EXPECT_EQ(a.audioTracks().size(), 3u);

    // Removing a track and inserting next to it at once.
    ASSERT_TRUE(a.requestTrackRemove(a.videoTracks()[1]->id()));
    insertTrack(b, 2, TrackType::video);
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(b);
    EXPECT_EQ(b.videoTracks().size(), 7u);
}

TEST_F(CollaborationTest, ABurstOfAThousandEditsFromBothSidesConverges) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    const Uuid v2 = *a.requestTrackInsert(1, TrackType::video);
    ASSERT_TRUE(converge());
    std::mt19937 random(1000);
    // Each side edits its own track only, so no two edits conflict and the order of arrival cannot matter.
    const auto burst = [&](TimelineKit::TimelineModel& timeline, const Uuid& track, int edits) {
        for (int i = 0; i < edits; ++i) {
            auto clips = timeline.clipsOnTrack(track);
            const int choice = clips.empty() ? 0 : static_cast<int>(random() % 4);
            const Rational at(static_cast<std::int64_t>(random() % 600), 4);
            if (choice == 0 || clips.size() < 5) {
                timeline.requestAddClip(asset, track, at, Rational(0, 1), Rational(1 + random() % 8, 2));
                continue;
            }
            const auto& clip = clips[random() % clips.size()];
            if (choice == 1) timeline.requestClipMove(clip->id(), track, at);
            if (choice == 2)
                timeline.requestClipResize(clip->id(), TrimEdge::trailing, clip->startTime() + Rational(1, 4));
            if (choice == 3) timeline.requestClipDelete(clip->id());
        }
    };
    burst(a, v1, 500);
    burst(OrvantaAPI::liveTimeline(*other), OrvantaAPI::liveTimeline(*other).videoTracks()[1]->id(), 500);
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(OrvantaAPI::liveTimeline(*other));
    EXPECT_GT(a.clipsOnTrack(v2).size(), 10u);
}

// A big paste or a long offline queue goes out paced below the peers' caps: it arrives whole and the site
// is not taken for a flood, even when a loaded machine delivers its messages bunched.
TEST_F(CollaborationTest, AnHonestBurstOfTenThousandEditsIsNotCutOff) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    std::vector<Uuid> tracks;
    for (std::int64_t i = 0; i < 10; ++i) tracks.push_back(*a.requestTrackInsert(i, TrackType::video));
    ASSERT_TRUE(converge());
    for (std::int64_t i = 0; i < 10'000; ++i)
        ASSERT_TRUE(a.requestAddClip(asset, tracks[i % 10], Rational(i / 10, 1), Rational(0, 1), Rational(1, 1)));
    // A bound only for failing: the sanitizer build on two busy cores needs about 100 s to apply them all.
    ASSERT_TRUE(loop.runUntil(
        [&] { return OrvantaAPI::liveTimeline(*other).allClips().size() == 10'000 && quiet(*engine) && quiet(*other); },
        10min))
        << OrvantaAPI::liveTimeline(*other).allClips().size() << " clips arrived";
    EXPECT_EQ(canonicalDump(a), canonicalDump(OrvantaAPI::liveTimeline(*other)));
    EXPECT_EQ(other->collaboration().activeSession()->refusedCount(), 0u);
}

TEST_F(CollaborationTest, KillingTheRelayMidBurstAndReconnectingLosesNothing) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    ASSERT_TRUE(converge());
    for (int i = 0; i < 300; ++i) a.requestAddClip(asset, v1, Rational(i, 1), Rational(0, 1), Rational(1, 1));
    loop.runUntil([&] { return OrvantaAPI::liveTimeline(*other).allClips().size() > 20; });
    relay.reset();
    for (int i = 300; i < 600; ++i) a.requestAddClip(asset, v1, Rational(i, 1), Rational(0, 1), Rational(1, 1));
    ASSERT_TRUE(loop.runUntil([&] {
        return !engine->collaboration().activeSession()->isConnected() &&
               !other->collaboration().activeSession()->isConnected();
    }));
    relay = std::make_unique<TestSupport::WebSocketRelay>();
    // The receiving site first: the relay keeps nothing for a site that is not yet connected to it.
    reconnect(*other);
    reconnect(*engine);
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(OrvantaAPI::liveTimeline(*other));
    EXPECT_EQ(OrvantaAPI::liveTimeline(*other).allClips().size(), 600u);
}

// A peer that speaks the protocol with hostile content: every refused envelope, 10,000 track inserts in a
// burst, and finally a 64 MiB frame. Both engines stay up, the flood cuts each engine's connection off and
// what it made is taken back, so both timelines end as they were, and nothing grows without bound.
TEST_F(CollaborationTest, HostileEnvelopesChangeNothing) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(converge());
    const std::string before = canonicalDump(a);
    const auto clipID = *engine->collaboration().bridge()->crdtID(a.clipsOnTrack(v1)[0]->id());
    const auto trackID = *engine->collaboration().bridge()->crdtID(v1);

    const auto hostile = connectRawClient();
    const Uuid evil = Uuid::random();
    const auto id = [](const CRDTIdentifier& identifier) {
        return R"({"siteID":")" + identifier.siteID.string() + R"(","clock":)" + std::to_string(identifier.clock) + "}";
    };
    std::uint64_t sequence = 0;
    const auto envelope = [&](const std::string& operation) {
        return R"({"senderID":")" + evil.string() + R"(","sequenceNumber":)" + std::to_string(++sequence) +
               R"(,"operation":)" + operation + "}";
    };
    const std::string trim =
        R"({"trimClipEnd":{"clipID":)" + id(clipID) + R"(,"timestamp":)" + id(clipID) + R"(,"newOutPoint":)";
    const std::string insert = R"({"insertClip":{"id":{"siteID":")" + evil.string() + R"(","clock":5},"trackID":)" +
                               id(trackID) + R"(,"clip":{"assetID":")" + Uuid::random().string() + R"(",)";
    const std::vector<std::string> refused = {
        envelope(R"({"deleteClip":{"id":)" + id(clipID) + R"(},"deleteTrack":{"id":)" + id(trackID) + "}}"),
        envelope(R"({"deleteClip":{"id":{"siteID":")" + clipID.siteID.string() + R"(","clock":-1}}})"),
        envelope(R"({"deleteClip":{"id":{"siteID":")" + clipID.siteID.string() + R"(","clock":1.5}}})"),
        envelope(R"({"deleteClip":{"id":{"siteID":")" + clipID.siteID.string() +
                 R"(","clock":18446744073709551616}}})"),
        envelope(R"({"insertTrack":{"id":{"siteID":")" + evil.string() + R"(","clock":3},"kind":"hologram"}})"),
        envelope(trim + "[-9223372036854775808,1]}}"),
        envelope(trim + "[9223372036854775807,1]}}"),
        envelope(insert + R"("sourceIn":[0,1],"sourceOut":[1,1],"speed":NaN}}})"),
        envelope(insert + R"("sourceIn":[0,1],"sourceOut":[1,1],"speed":0}}})"),
        envelope(insert + R"("sourceIn":[0,1],"sourceOut":[1,1],"speed":1e300}}})"),
        envelope(insert + R"("sourceIn":[5,1],"sourceOut":[1,1],"speed":1}}})"),
        // A clock far above ours, and a sequence number far above ours.
        envelope(R"({"deleteClip":{"id":{"siteID":")" + clipID.siteID.string() + R"(","clock":99999999999999}}})"),
        R"({"senderID":")" + evil.string() + R"(","sequenceNumber":99999999999999,"operation":{"deleteClip":{"id":)" +
            id(clipID) + "}}}",
    };
    Platform::Core::Log::Capture log;
    for (const auto& message : refused) hostile->send(message);
    ASSERT_TRUE(loop.runUntil([&] {
        return engine->collaboration().activeSession()->refusedCount() == refused.size() &&
               other->collaboration().activeSession()->refusedCount() == refused.size();
    }));
    EXPECT_EQ(canonicalDump(a), before);
    EXPECT_EQ(canonicalDump(OrvantaAPI::liveTimeline(*other)), before);

    letTheBurstEnd();
    const auto readBeforeFlood = relay->messagesRead();
    for (std::uint64_t i = 0; i < 10'000; ++i)
        hostile->send(envelope(R"({"insertTrack":{"id":{"siteID":")" + evil.string() + R"(","clock":)" +
                               std::to_string(100 + i) + R"(},"kind":"audio"}})"));
    // The first 64 tracks go in; the 65th cuts each engine's connection off, which takes the 64 back, and
    // nothing more of the flood is read.
    ASSERT_TRUE(loop.runUntil([&] { return neitherConnected(); }, 60s));
    EXPECT_EQ(engine->collaboration().activeSession()->refusedCount(), refused.size() + 1);
    EXPECT_EQ(other->collaboration().activeSession()->refusedCount(), refused.size() + 1);
    ASSERT_TRUE(converge());
    EXPECT_EQ(canonicalDump(a), before);
    EXPECT_EQ(canonicalDump(OrvantaAPI::liveTimeline(*other)), before);
    EXPECT_EQ(linesWith(log, "Cut off the connection at insertTrack from " + evil.string()), 2u);

    // Connected again, each engine starts a new link; a 64 MiB frame closes it.
    reconnectBoth(readBeforeFlood, 10'000);
    hostile->send(std::string(64u << 20, '['));
    ASSERT_TRUE(loop.runUntil([&] { return neitherConnected(); }, 60s));
    EXPECT_EQ(canonicalDump(a).substr(0, before.find('\n')), before.substr(0, before.find('\n')));
    EXPECT_EQ(a.allClips().size(), 1u);
    EXPECT_EQ(OrvantaAPI::liveTimeline(*other).allClips().size(), 1u);
}

// A peer that claims a new sender id with every message, or the other engine's id, still adds no more than
// one connection's caps to either engine: each engine's connection is cut off at its 65th track, what the
// flood made is taken back, and both timelines are as they were. The engines connect again afterwards and
// go on editing together.
TEST_F(CollaborationTest, ARotatedOrBorrowedSenderIdDoesNotEscapeTheConnectionsCaps) {
    auto& a = OrvantaAPI::liveTimeline(*engine);
    const Uuid v1 = *a.requestTrackInsert(0, TrackType::video);
    a.requestAddClip(asset, v1, Rational(0, 1), Rational(0, 1), Rational(2, 1));
    ASSERT_TRUE(converge());
    const std::string before = canonicalDump(a);
    const std::size_t tracksBefore = a.videoTracks().size() + a.audioTracks().size();

    // The most tracks each timeline held while the flood lasted.
    std::size_t most[2] = {0, 0};
    std::vector<Platform::Core::ScopedConnection> watches;
    for (int i = 0; i < 2; ++i) {
        auto& timeline = i == 0 ? a : OrvantaAPI::liveTimeline(*other);
        watches.push_back(timeline.events().publisher().subscribe([&timeline, &count = most[i]](const auto&) {
            count = std::max(count, timeline.videoTracks().size() + timeline.audioTracks().size());
        }));
    }
    const auto hostile = connectRawClient();
    const Uuid otherSite = other->collaboration().activeSession()->siteID();
    struct Case {
        const char* what;
        std::function<Uuid()> sender;
    };
    const std::vector<Case> cases = {
        {"a new sender id with every message", [] { return Uuid::random(); }},
        {"the other engine's sender id", [&] { return otherSite; }},
    };
    std::uint64_t sequence = 1'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        letTheBurstEnd();
        const Platform::Core::Log::Capture log;
        const auto readBeforeFlood = relay->messagesRead();
        for (int i = 0; i < 1000; ++i) {
            const Uuid sender = c.sender();
            const std::string number = std::to_string(++sequence);
            hostile->send(R"({"senderID":")" + sender.string() + R"(","sequenceNumber":)" + number +
                          R"(,"operation":{"insertTrack":{"id":{"siteID":")" + sender.string() + R"(","clock":)" +
                          number + R"(},"kind":"audio"}}})");
        }
        ASSERT_TRUE(loop.runUntil([&] { return neitherConnected(); }, 60s));
        ASSERT_TRUE(converge());
        EXPECT_LE(most[0], tracksBefore + 64);
        EXPECT_LE(most[1], tracksBefore + 64);
        EXPECT_EQ(canonicalDump(a), before);
        EXPECT_EQ(canonicalDump(OrvantaAPI::liveTimeline(*other)), before);
        EXPECT_EQ(linesWith(log, "Cut off the connection at insertTrack"), 2u);
        EXPECT_EQ(linesWith(log, "Refused insertTrack"), 2u);
        reconnectBoth(readBeforeFlood, 1000);
    }
    // The flood reached the engine it did not claim to be: its 64 tracks came and went.
    EXPECT_EQ(most[0], tracksBefore + 64);

    // Honest editing goes on over the new connections.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*other).requestAddClip(asset,
                                                                OrvantaAPI::liveTimeline(*other).videoTracks()[0]->id(),
                                                                Rational(5, 1), Rational(0, 1), Rational(1, 1)));
    ASSERT_TRUE(converge()) << canonicalDump(a) << "---\n" << canonicalDump(OrvantaAPI::liveTimeline(*other));
    EXPECT_EQ(a.allClips().size(), 2u);
}

TEST_F(CollaborationTest, FacadeLifecycle) {
    auto& facade = engine->collaboration();
    EXPECT_TRUE(facade.activeSession());
    EXPECT_TRUE(facade.bridge());
    facade.stopSession();
    EXPECT_FALSE(facade.activeSession());
    EXPECT_FALSE(facade.bridge());
    facade.stopSession();

    // No peer listening: the session is still started and kept; the failure only shows in its states.
    TestSupport::WebSocketRelay closedLater;
    const auto port = closedLater.port();
    auto session = facade.startSession("127.0.0.1", port);
    EXPECT_EQ(session, facade.activeSession());
    const auto created = facade.createSession();
    EXPECT_NE(created->siteID(), facade.createSession()->siteID());
    EXPECT_NE(created, facade.activeSession());
    const auto first = facade.nextIdentifier(*created);
    const auto second = facade.nextIdentifier(*created);
    EXPECT_EQ(first->siteID, second->siteID);
    EXPECT_LT(first->clock, second->clock);
    EXPECT_EQ(facade.currentClock(*created), second->clock);

    OrvantaAPI::CollaborationAPI noTimeline(nullptr);
    EXPECT_FALSE(noTimeline.startSession("127.0.0.1", port));
    EXPECT_FALSE(noTimeline.activeSession());
}

}  // namespace
