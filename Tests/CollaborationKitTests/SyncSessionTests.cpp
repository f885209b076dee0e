// The sync session against a real relay on 127.0.0.1: numbering, queueing before the connection is ready,
// one message per envelope, clock merging, refusals at the door, oversized messages, and a server that dies
// in the middle of a burst.
#include <gtest/gtest.h>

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

TEST_F(SyncSessionTest, PeerGateCapsRatesAndCreatedObjects) {
    PeerLimits limits;
    limits.operationsPerSecond = 10;
    limits.operationBurst = 20;
    limits.tracksPerPeer = 5;
    PeerGate gate(limits);
    const Uuid peer = Uuid::random();
    const auto start = PeerGate::Clock::now();
    int accepted = 0;
    for (std::uint64_t i = 1; i <= 100; ++i) {
        const OperationEnvelope envelope{peer, i, InsertTrack{CRDTIdentifier{peer, i}, std::nullopt, TrackKind::video}};
        accepted += gate.admit(envelope, 0, start).verdict == PeerGate::Verdict::accept ? 1 : 0;
    }
    EXPECT_EQ(accepted, 5);
    int deletes = 0;
    for (std::uint64_t i = 101; i <= 200; ++i)
        deletes += gate.admit({peer, i, deleteTrack(peer, 1)}, 0, start).verdict == PeerGate::Verdict::accept ? 1 : 0;
    EXPECT_EQ(deletes, 15);  // the burst of 20 less the five tracks
    EXPECT_EQ(gate.admit({peer, 300, deleteTrack(peer, 1)}, 0, start + 1s).verdict, PeerGate::Verdict::accept);
    // Sequence numbers out of order are admitted once each.
    EXPECT_EQ(gate.admit({peer, 250, deleteTrack(peer, 1)}, 0, start + 2s).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit({peer, 250, deleteTrack(peer, 1)}, 0, start + 2s).verdict, PeerGate::Verdict::duplicate);
    EXPECT_EQ(gate.admit({peer, 3, deleteTrack(peer, 1)}, 0, start + 2s).verdict, PeerGate::Verdict::duplicate);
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
