// The sync session against a real relay on 127.0.0.1: numbering, queueing before the connection is ready,
// one message per envelope, clock merging, refusals at the door, oversized messages, and a server that dies
// in the middle of a burst.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CollaborationKit/SyncSession.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/WebSocketClient.h"
#include "Support/WebSocketRelay.h"

namespace {

using namespace CollaborationKit;
using namespace std::chrono_literals;
using State = SyncSession::ConnectionState::Kind;

TimelineOperation deleteTrack(const Uuid& site, std::uint64_t clock) {
    return DeleteTrack{CRDTIdentifier{site, clock}};
}

// A clip on the site's first track.
TimelineOperation insertClip(const Uuid& site, std::uint64_t clock) {
    return InsertClip{CRDTIdentifier{site, clock}, std::nullopt, CRDTIdentifier{site, 1},
                      ClipPayload{Uuid::random(), Rational(0, 1), Rational(1, 1), 1.0}, std::nullopt};
}

class SyncSessionTest : public ::testing::Test {
protected:
    // A session that records what it receives and the states it reports.
    struct Site {
        std::unique_ptr<SyncSession> session;
        std::vector<OperationEnvelope> received;
        std::vector<SyncSession::ConnectionState> states;
    };

    std::unique_ptr<Site> makeSite() {
        auto site = std::make_unique<Site>();
        site->session = std::make_unique<SyncSession>(Uuid::random());
        site->session->onRemoteOperation = [raw = site.get()](const OperationEnvelope& envelope) {
            raw->received.push_back(envelope);
        };
        site->session->onConnectionStateChanged = [raw = site.get()](const SyncSession::ConnectionState& state) {
            raw->states.push_back(state);
        };
        return site;
    }

    void connect(Site& site, const TestSupport::WebSocketRelay& to) {
        site.session->connect("127.0.0.1", to.port(), "/sync");
        ASSERT_TRUE(loop.runUntil([&] { return site.session->isConnected(); }));
    }

    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, 60s); }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
};

TEST_F(SyncSessionTest, OperationsSentBeforeTheConnectionGoOutInOrderOncePerMessage) {
    TestSupport::WebSocketRelay relay;
    auto a = makeSite();
    auto b = makeSite();
    connect(*b, relay);
    for (std::uint64_t i = 1; i <= 3; ++i) a->session->send(deleteTrack(a->session->siteID(), i));
    EXPECT_EQ(a->session->pendingCount(), 3u);
    connect(*a, relay);
    a->session->send(deleteTrack(a->session->siteID(), 4));
    ASSERT_TRUE(waitFor([&] { return b->received.size() == 4; }));
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b->received[i].sequenceNumber, i + 1);
        EXPECT_EQ(b->received[i].senderID, a->session->siteID());
        EXPECT_EQ(b->received[i].operation, deleteTrack(a->session->siteID(), i + 1));
    }
    EXPECT_EQ(a->session->pendingCount(), 0u);
    EXPECT_EQ(relay.messagesRead(), 4u);
    ASSERT_GE(a->states.size(), 2u);
    EXPECT_EQ(a->states[0].kind, State::connecting);
    EXPECT_EQ(a->states[1].kind, State::connected);
}

TEST_F(SyncSessionTest, ClockAndIdentifiers) {
    SyncSession session(Uuid::random());
    EXPECT_EQ(session.currentClock(), 0u);
    EXPECT_EQ(session.nextIdentifier(), (CRDTIdentifier{session.siteID(), 1}));
    EXPECT_EQ(session.currentClock(), 1u);
    session.nextIdentifier();
    session.nextIdentifier();
    const Uuid peer = Uuid::random();
    session.handleReceivedData(encodeEnvelope({peer, 10, deleteTrack(peer, 1)}));
    EXPECT_EQ(session.currentClock(), 11u);  // no handler installed: the clock still moves
    session.nextIdentifier();
    session.nextIdentifier();
    session.nextIdentifier();
    session.nextIdentifier();
    session.nextIdentifier();
    session.handleReceivedData(encodeEnvelope({peer, 2, deleteTrack(peer, 1)}));
    EXPECT_EQ(session.currentClock(), 17u);
}

TEST_F(SyncSessionTest, RefusedMessagesChangeNothingAndAreLogged) {
    SyncSession session(Uuid::random());
    std::vector<OperationEnvelope> delivered;
    session.onRemoteOperation = [&](const OperationEnvelope& envelope) { delivered.push_back(envelope); };
    const Uuid peer = Uuid::random();
    Platform::Core::Log::Capture log;
    session.handleReceivedData("not json at all");
    session.handleReceivedData(encodeEnvelope({peer, (std::uint64_t{1} << 32) + 1, deleteTrack(peer, 1)}));
    session.handleReceivedData(encodeEnvelope({peer, 1, deleteTrack(peer, (std::uint64_t{1} << 33))}));
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(session.currentClock(), 0u);
    EXPECT_EQ(session.refusedCount(), 3u);
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[1].find("too far ahead"), std::string::npos) << log.lines()[1];

    session.handleReceivedData(encodeEnvelope({peer, 1, deleteTrack(peer, 1)}));
    session.handleReceivedData(encodeEnvelope({peer, 1, deleteTrack(peer, 1)}));  // a resend: dropped quietly
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(session.refusedCount(), 3u);
}

// A site that goes past its rate or its number of tracks is cut off, and the tracks and clips of its
// current burst are named for taking back; what it made at a normal pace before stays.
TEST_F(SyncSessionTest, PeerGateCutsOffASiteBeyondItsCapsAndNamesItsBurst) {
    PeerLimits limits;
    limits.operationsPerSecond = 10;
    limits.operationBurst = 20;
    limits.deliveryJitter = 0s;  // the allowance is the burst alone
    limits.tracksPerPeer = 5;
    const auto start = PeerGate::Clock::now();
    const auto insertTrack = [](const Uuid& site, std::uint64_t clock) -> TimelineOperation {
        return InsertTrack{CRDTIdentifier{site, clock}, std::nullopt, TrackKind::video};
    };
    const auto ids = [](const Uuid& site, std::vector<std::uint64_t> clocks) {
        std::vector<CRDTIdentifier> out;
        for (auto clock : clocks) out.push_back(CRDTIdentifier{site, clock});
        return out;
    };

    // A flood of track inserts: five go in, the sixth cuts the site off and names all five.
    PeerGate gate(limits);
    const Uuid flooder = Uuid::random();
    for (std::uint64_t i = 1; i <= 5; ++i)
        ASSERT_EQ(gate.admit({flooder, i, insertTrack(flooder, i)}, 0, start).verdict, PeerGate::Verdict::accept);
    auto decision = gate.admit({flooder, 6, insertTrack(flooder, 6)}, 0, start);
    EXPECT_EQ(decision.verdict, PeerGate::Verdict::refuse);
    EXPECT_TRUE(decision.cutsOff);
    EXPECT_EQ(decision.revoked, ids(flooder, {1, 2, 3, 4, 5}));
    EXPECT_TRUE(gate.isCutOff(flooder));
    // Everything afterwards is refused, even much later; the refusal names nothing more.
    decision = gate.admit({flooder, 7, deleteTrack(flooder, 1)}, 0, start + 60s);
    EXPECT_EQ(decision.verdict, PeerGate::Verdict::refuse);
    EXPECT_FALSE(decision.cutsOff);
    EXPECT_TRUE(decision.revoked.empty());

    // A site that made a track and a clip at a normal pace, then one more and a burst of deletes beyond its
    // rate: only what the burst made is named.
    const Uuid paced = Uuid::random();
    EXPECT_EQ(gate.admit({paced, 1, insertTrack(paced, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit({paced, 2, insertClip(paced, 2)}, 0, start + 5s).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit({paced, 3, insertClip(paced, 3)}, 0, start + 10s).verdict, PeerGate::Verdict::accept);
    int deletes = 0;
    for (std::uint64_t i = 4; i <= 40 && !gate.isCutOff(paced); ++i) {
        decision = gate.admit({paced, i, deleteTrack(paced, 1)}, 0, start + 10s);
        deletes += decision.verdict == PeerGate::Verdict::accept ? 1 : 0;
    }
    EXPECT_EQ(deletes, 19);  // the allowance of 20 less the clip
    EXPECT_TRUE(decision.cutsOff);
    EXPECT_EQ(decision.revoked, ids(paced, {3}));

    // Other sites are not affected; sequence numbers out of order are admitted once each.
    const Uuid honest = Uuid::random();
    EXPECT_EQ(gate.admit({honest, 5, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit({honest, 2, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit({honest, 2, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::duplicate);
    EXPECT_EQ(gate.admit({honest, 5, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::duplicate);
    EXPECT_FALSE(gate.isCutOff(honest));
}

// The pace is timed on arrival, and the way from a site may hold its messages back and deliver them at once:
// a site that keeps under its rate goes in however its messages arrive, one that keeps above it is cut off,
// and a flood is taken back whole.
TEST_F(SyncSessionTest, PeerGateJudgesAPaceOverTheDeliveryJitter) {
    PeerLimits limits;
    limits.operationsPerSecond = 100;
    limits.operationBurst = 200;
    limits.deliveryJitter = 10s;  // 200 + 100 × 10 = 1,200 operations may arrive at once
    // When a session paces its sending for these limits: 50 at once, then 75 a second.
    const auto sent = [](std::uint64_t i) { return i < 50 ? 0.0 : static_cast<double>(i - 49) / 75.0; };
    struct Case {
        const char* what;
        std::uint64_t count;
        std::function<double(std::uint64_t)> arrival;  // of the i-th operation, in seconds
        bool cutsOff;
    };
    const std::vector<Case> cases = {
        {"paced, each on time", 3000, sent, false},
        {"paced, held back for 12 s, then all at once", 3000, [&](auto i) { return std::max(12.0, sent(i)); }, false},
        {"paced, delivered in bunches every 10 s", 6000, [&](auto i) { return std::ceil(sent(i) / 10) * 10; }, false},
        {"one past the allowance at once", 1201, [](auto) { return 0.0; }, true},
        {"half as fast again as the rate, kept up", 6000, [](auto i) { return static_cast<double>(i) / 150; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PeerGate gate(limits);
        const Uuid site = Uuid::random();
        const auto start = PeerGate::Clock::now();
        PeerGate::Decision cutOff;
        for (std::uint64_t i = 0; i < c.count && !cutOff.cutsOff; ++i) {
            const auto at = start + std::chrono::duration_cast<PeerGate::Clock::duration>(
                                        std::chrono::duration<double>(c.arrival(i)));
            auto decision = gate.admit({site, i + 1, insertClip(site, i + 2)}, 0, at);
            if (decision.cutsOff) cutOff = std::move(decision);
            else ASSERT_EQ(decision.verdict, PeerGate::Verdict::accept) << "operation " << i;
        }
        EXPECT_EQ(cutOff.cutsOff, c.cutsOff);
        EXPECT_EQ(gate.isCutOff(site), c.cutsOff);
    }

    // A flood is taken back whole: every clip it made before it was cut off is named.
    PeerGate gate(limits);
    const Uuid flooder = Uuid::random();
    const auto start = PeerGate::Clock::now();
    PeerGate::Decision decision;
    std::uint64_t sequence = 0;
    while (!decision.cutsOff && sequence < 2000) {
        ++sequence;
        decision = gate.admit({flooder, sequence, insertClip(flooder, sequence + 1)}, 0, start);
    }
    EXPECT_EQ(sequence, 1201u);
    ASSERT_EQ(decision.revoked.size(), 1200u);
    EXPECT_EQ(decision.revoked.front().clock, 2u);
    EXPECT_EQ(decision.revoked.back().clock, 1201u);
}

TEST_F(SyncSessionTest, AMessageAboveTheLimitClosesTheConnection) {
    TestSupport::WebSocketRelay relay;
    auto b = makeSite();
    connect(*b, relay);
    Platform::Net::WebSocketClient hostile(loop);
    bool opened = false;
    Platform::Net::WebSocketClient::Events events;
    events.opened = [&] { opened = true; };
    hostile.connect("127.0.0.1", relay.port(), "/sync", std::move(events));
    ASSERT_TRUE(waitFor([&] { return opened; }));
    hostile.send(std::string(64u << 20, '{'));
    ASSERT_TRUE(waitFor([&] { return !b->session->isConnected(); }));
    ASSERT_FALSE(b->states.empty());
    EXPECT_EQ(b->states.back().kind, State::disconnected);
    EXPECT_TRUE(b->states.back().error.has_value());
    EXPECT_TRUE(b->received.empty());
}

// The relay dies in the middle of a burst; a new one comes up and both sites connect to it again. Every
// operation arrives exactly once, in order.
TEST_F(SyncSessionTest, KillingTheServerMidBurstLosesNothing) {
    auto relay = std::make_unique<TestSupport::WebSocketRelay>();
    auto a = makeSite();
    auto b = makeSite();
    connect(*a, *relay);
    connect(*b, *relay);
    constexpr std::uint64_t total = 2000;
    for (std::uint64_t i = 1; i <= total / 2; ++i) a->session->send(deleteTrack(a->session->siteID(), i));
    loop.runUntil([&] { return b->received.size() > 100; });
    relay.reset();
    for (std::uint64_t i = total / 2 + 1; i <= total; ++i) a->session->send(deleteTrack(a->session->siteID(), i));
    ASSERT_TRUE(waitFor([&] { return !a->session->isConnected() && !b->session->isConnected(); }));
    EXPECT_TRUE(a->states.back().error.has_value());

    relay = std::make_unique<TestSupport::WebSocketRelay>();
    connect(*b, *relay);
    connect(*a, *relay);
    ASSERT_TRUE(waitFor([&] { return b->received.size() >= total && a->session->inFlightCount() == 0; }));
    loop.runFor(50ms);
    ASSERT_EQ(b->received.size(), total);
    for (std::uint64_t i = 0; i < total; ++i) ASSERT_EQ(b->received[i].sequenceNumber, i + 1);
}

}  // namespace
