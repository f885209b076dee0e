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

    std::unique_ptr<Site> makeSite(SyncSessionOptions options = {}) {
        auto site = std::make_unique<Site>();
        site->session = std::make_unique<SyncSession>(Uuid::random(), options);
        site->session->onRemoteOperation = [raw = site.get()](const OperationEnvelope& envelope) {
            raw->received.push_back(envelope);
        };
        site->session->onConnectionStateChanged = [raw = site.get()](const SyncSession::ConnectionState& state) {
            raw->states.push_back(state);
        };
        return site;
    }

    // Connects and waits until the relay forwards to the site as well: the site sees its connection open a
    // moment before the relay takes it in, and what a peer sent in that moment would not reach it.
    void connect(Site& site, const TestSupport::WebSocketRelay& to) {
        const auto acceptedBefore = to.connectionsAccepted();
        site.session->connect("127.0.0.1", to.port(), "/sync");
        ASSERT_TRUE(waitFor([&] { return site.session->isConnected() && to.connectionsAccepted() > acceptedBefore; }));
    }

    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, 60s); }

    // A client on the relay that writes whatever it is given.
    std::unique_ptr<Platform::Net::WebSocketClient> connectRawClient(const TestSupport::WebSocketRelay& to) {
        auto client = std::make_unique<Platform::Net::WebSocketClient>(loop);
        auto opened = std::make_shared<bool>(false);
        Platform::Net::WebSocketClient::Events events;
        events.opened = [opened] { *opened = true; };
        client->connect("127.0.0.1", to.port(), "/sync", std::move(events));
        EXPECT_TRUE(waitFor([&] { return *opened; }));
        return client;
    }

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

TimelineOperation insertTrack(const Uuid& site, std::uint64_t clock) {
    return InsertTrack{CRDTIdentifier{site, clock}, std::nullopt, TrackKind::video};
}

std::vector<CRDTIdentifier> identifiers(const Uuid& site, std::vector<std::uint64_t> clocks) {
    std::vector<CRDTIdentifier> out;
    for (auto clock : clocks) out.push_back(CRDTIdentifier{site, clock});
    return out;
}

// A link that goes past its rate or its number of tracks is cut off, and the tracks and clips of its
// current burst are named for taking back; what it made at a normal pace before stays.
TEST_F(SyncSessionTest, PeerGateCutsOffALinkBeyondItsCapsAndNamesItsBurst) {
    PeerLimits limits;
    limits.operationsPerSecond = 10;
    limits.operationBurst = 20;
    limits.deliveryJitter = 0s;  // the allowance is the burst alone
    limits.tracksPerLink = 5;
    const auto start = PeerGate::Clock::now();

    // A flood of track inserts: five go in, the sixth cuts the link off and names all five.
    PeerGate gate(limits);
    const Uuid flooder = Uuid::random();
    for (std::uint64_t i = 1; i <= 5; ++i)
        ASSERT_EQ(gate.admit(1, {flooder, i, insertTrack(flooder, i)}, 0, start).verdict, PeerGate::Verdict::accept);
    auto decision = gate.admit(1, {flooder, 6, insertTrack(flooder, 6)}, 0, start);
    EXPECT_EQ(decision.verdict, PeerGate::Verdict::refuse);
    EXPECT_TRUE(decision.cutsOff);
    EXPECT_EQ(decision.revoked, identifiers(flooder, {1, 2, 3, 4, 5}));
    EXPECT_EQ(decision.sites, std::vector<Uuid>{flooder});
    EXPECT_TRUE(gate.isCutOff(1));
    // Everything afterwards is refused, even much later and from another id; the refusal names nothing more.
    decision = gate.admit(1, {Uuid::random(), 1, deleteTrack(flooder, 1)}, 0, start + 60s);
    EXPECT_EQ(decision.verdict, PeerGate::Verdict::refuse);
    EXPECT_FALSE(decision.cutsOff);
    EXPECT_TRUE(decision.revoked.empty());

    // A link that made a track and a clip at a normal pace, then one more and a burst of deletes beyond its
    // rate: only what the burst made is named.
    const Uuid paced = Uuid::random();
    EXPECT_EQ(gate.admit(2, {paced, 1, insertTrack(paced, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit(2, {paced, 2, insertClip(paced, 2)}, 0, start + 5s).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit(2, {paced, 3, insertClip(paced, 3)}, 0, start + 10s).verdict, PeerGate::Verdict::accept);
    int deletes = 0;
    for (std::uint64_t i = 4; i <= 40 && !gate.isCutOff(2); ++i) {
        decision = gate.admit(2, {paced, i, deleteTrack(paced, 1)}, 0, start + 10s);
        deletes += decision.verdict == PeerGate::Verdict::accept ? 1 : 0;
    }
    EXPECT_EQ(deletes, 19);  // the allowance of 20 less the clip
    EXPECT_TRUE(decision.cutsOff);
    EXPECT_EQ(decision.revoked, identifiers(paced, {3}));

    // Other links are not affected; sequence numbers out of order are admitted once each, on any link.
    const Uuid honest = Uuid::random();
    EXPECT_EQ(gate.admit(3, {honest, 5, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit(3, {honest, 2, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(gate.admit(3, {honest, 2, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::duplicate);
    gate.endLink(3);
    EXPECT_EQ(gate.admit(4, {honest, 5, deleteTrack(honest, 1)}, 0, start).verdict, PeerGate::Verdict::duplicate);
    EXPECT_FALSE(gate.isCutOff(4));
}

// The caps hold for what arrives over one link whatever sender ids it claims: a new id with every message,
// or ids of other sites, add no more than the link's tracks and clips and go no faster than its rate, and
// the burst taken back holds every id's work.
TEST_F(SyncSessionTest, PeerGateCountsALinkWhateverIdsItClaims) {
    PeerLimits limits;
    limits.operationsPerSecond = 10;
    limits.operationBurst = 50;
    limits.deliveryJitter = 0s;
    limits.tracksPerLink = 5;
    limits.clipsPerLink = 8;
    const Uuid honest = Uuid::random();
    struct Case {
        const char* what;
        std::function<Uuid(std::uint64_t)> sender;
        std::function<TimelineOperation(const Uuid&, std::uint64_t)> operation;
        std::size_t admitted;  // before the link is cut off
    };
    const std::vector<Case> cases = {
        {"tracks, a new id with every message", [](auto) { return Uuid::random(); }, insertTrack, 5},
        {"clips, a new id with every message", [](auto) { return Uuid::random(); }, insertClip, 8},
        {"tracks under an honest site's id", [&](auto) { return honest; }, insertTrack, 5},
        {"tracks under two ids in turn", [&](auto i) { return i % 2 ? honest : Uuid{}; }, insertTrack, 5},
        {"deletes, a new id with every message, past the rate", [](auto) { return Uuid::random(); }, deleteTrack, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PeerGate gate(limits);
        const auto now = PeerGate::Clock::now();
        // The honest site spoke on another link earlier: its numbers are taken, the flood's are above them.
        ASSERT_EQ(gate.admit(1, {honest, 1, deleteTrack(honest, 1)}, 0, now).verdict, PeerGate::Verdict::accept);
        std::vector<CRDTIdentifier> made;
        PeerGate::Decision decision;
        std::uint64_t i = 0;
        for (; i < 1000 && !decision.cutsOff; ++i) {
            const Uuid sender = c.sender(i);
            const auto operation = c.operation(sender, 100 + i);
            decision = gate.admit(2, {sender, 100 + i, operation}, 0, now);
            if (decision.verdict == PeerGate::Verdict::accept && !std::holds_alternative<DeleteTrack>(operation))
                made.push_back(CRDTIdentifier{sender, 100 + i});
        }
        EXPECT_TRUE(decision.cutsOff);
        EXPECT_EQ(i, c.admitted + 1);
        EXPECT_EQ(decision.revoked, made);
        EXPECT_TRUE(gate.isCutOff(2));
        EXPECT_FALSE(gate.isCutOff(1));
    }
}

// A link may speak for a bounded number of sites at once; ids that fall silent stop counting, and a table
// full of ids claimed before never keeps an honest new site out.
TEST_F(SyncSessionTest, PeerGateBoundsTheSitesOfALinkAndForgetsSilentOnes) {
    PeerLimits limits;
    limits.sitesPerLink = 4;
    limits.siteIdleAfter = 60s;
    limits.maxSites = 6;
    const auto start = PeerGate::Clock::now();
    const auto speak = [](PeerGate& gate, PeerGate::LinkID link, const Uuid& site, std::uint64_t sequence,
                          PeerGate::Clock::time_point at) {
        return gate.admit(link, {site, sequence, deleteTrack(site, 1)}, 0, at);
    };

    // Four sites at once on one link are fine; a fifth within the minute cuts the link off.
    PeerGate gate(limits);
    std::vector<Uuid> four;
    for (int i = 0; i < 4; ++i) {
        four.push_back(Uuid::random());
        ASSERT_EQ(speak(gate, 1, four.back(), 1, start + 10s * i).verdict, PeerGate::Verdict::accept);
    }
    EXPECT_EQ(speak(gate, 1, four[0], 2, start + 50s).verdict, PeerGate::Verdict::accept);
    auto decision = speak(gate, 1, Uuid::random(), 1, start + 59s);
    EXPECT_TRUE(decision.cutsOff);
    EXPECT_EQ(decision.sites.size(), 4u);

    // Sites that fell silent stop counting: after a minute the next new site is welcome.
    PeerGate patient(limits);
    for (const auto& site : four) ASSERT_EQ(speak(patient, 1, site, 1, start).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(speak(patient, 1, Uuid::random(), 1, start + 60s).verdict, PeerGate::Verdict::accept);

    // A hundred made-up ids, a few at a time: the table keeps six, the silent ones go first, and an honest new
    // site is admitted; the most recent sites still know their numbers.
    PeerGate crowded(limits);
    Uuid last;
    for (int i = 0; i < 100; ++i) {
        last = Uuid::random();
        ASSERT_EQ(speak(crowded, 1, last, 1, start + 30s * i).verdict, PeerGate::Verdict::accept) << i;
        EXPECT_LE(crowded.siteCount(), 6u);
    }
    EXPECT_EQ(speak(crowded, 1, last, 1, start + 3000s).verdict, PeerGate::Verdict::duplicate);
    EXPECT_EQ(speak(crowded, 2, Uuid::random(), 1, start + 3000s).verdict, PeerGate::Verdict::accept);
    EXPECT_EQ(crowded.siteCount(), 6u);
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
            auto decision = gate.admit(1, {site, i + 1, insertClip(site, i + 2)}, 0, at);
            if (decision.cutsOff) cutOff = std::move(decision);
            else ASSERT_EQ(decision.verdict, PeerGate::Verdict::accept) << "operation " << i;
        }
        EXPECT_EQ(cutOff.cutsOff, c.cutsOff);
        EXPECT_EQ(gate.isCutOff(1), c.cutsOff);
    }

    // A flood is taken back whole: every clip it made before it was cut off is named.
    PeerGate gate(limits);
    const Uuid flooder = Uuid::random();
    const auto start = PeerGate::Clock::now();
    PeerGate::Decision decision;
    std::uint64_t sequence = 0;
    while (!decision.cutsOff && sequence < 2000) {
        ++sequence;
        decision = gate.admit(1, {flooder, sequence, insertClip(flooder, sequence + 1)}, 0, start);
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
    const auto hostile = connectRawClient(relay);
    hostile->send(std::string(64u << 20, '{'));
    ASSERT_TRUE(waitFor([&] { return !b->session->isConnected(); }));
    ASSERT_FALSE(b->states.empty());
    EXPECT_EQ(b->states.back().kind, State::disconnected);
    EXPECT_TRUE(b->states.back().error.has_value());
    EXPECT_TRUE(b->received.empty());
}

// The gate's cut-off ends the connection: the session hands the burst over for taking back, reports
// `disconnected` with the reason and hears nothing more on it; a new connection is a new link.
TEST_F(SyncSessionTest, ACutOffEndsTheConnectionAndTheNextOneStartsAfresh) {
    TestSupport::WebSocketRelay relay;
    SyncSessionOptions options;
    options.peerLimits.tracksPerLink = 3;
    auto site = makeSite(options);
    std::vector<Uuid> cutOffSites;
    std::vector<CRDTIdentifier> revoked;
    site->session->onLinkCutOff = [&](const std::vector<Uuid>& sites, const std::vector<CRDTIdentifier>& made) {
        cutOffSites = sites;
        revoked = made;
    };
    connect(*site, relay);
    const auto hostile = connectRawClient(relay);
    std::vector<CRDTIdentifier> sent;
    for (std::uint64_t i = 1; i <= 10; ++i) {
        const Uuid sender = Uuid::random();
        sent.push_back(CRDTIdentifier{sender, i});
        hostile->send(encodeEnvelope({sender, i, insertTrack(sender, i)}));
    }
    ASSERT_TRUE(waitFor([&] { return !site->session->isConnected(); }));
    ASSERT_EQ(site->received.size(), 3u);
    EXPECT_EQ(revoked, std::vector<CRDTIdentifier>(sent.begin(), sent.begin() + 3));
    EXPECT_EQ(cutOffSites.size(), 3u);
    ASSERT_TRUE(site->states.back().error.has_value());
    EXPECT_NE(site->states.back().error->find("cut off: the link has added too many tracks"), std::string::npos)
        << *site->states.back().error;
    // Nothing more arrives on the cut connection, and what is fed to the session on it is refused.
    loop.runFor(50ms);
    EXPECT_EQ(site->received.size(), 3u);
    const Uuid late = Uuid::random();
    site->session->handleReceivedData(encodeEnvelope({late, 1, deleteTrack(late, 1)}));
    EXPECT_EQ(site->received.size(), 3u);

    connect(*site, relay);
    hostile->send(encodeEnvelope({late, 2, insertTrack(late, 2)}));
    ASSERT_TRUE(waitFor([&] { return site->received.size() == 4; }));
    EXPECT_TRUE(site->session->isConnected());
}

// Messages that change nothing still cost their reading: a peer that keeps sending unreadable ones, replays
// one envelope, or sends large ones is cut off by the pace like a flood of operations, and what the link made
// in its burst is taken back.
TEST_F(SyncSessionTest, MessagesThatChangeNothingCountAgainstTheLinksPace) {
    TestSupport::WebSocketRelay relay;
    SyncSessionOptions options;
    // An allowance of 20 operations, hardly refilled, and one burst however slowly the messages come: each flood
    // below goes past it.
    options.peerLimits.operationBurst = 20;
    options.peerLimits.operationsPerSecond = 0.001;
    options.peerLimits.deliveryJitter = 0s;
    options.peerLimits.burstPause = 24h;
    const Uuid peer = Uuid::random();
    const std::string replayed = encodeEnvelope({peer, 1, deleteTrack(peer, 1)});
    struct Case {
        const char* what;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"unreadable messages", std::vector<std::string>(30, "not an envelope")},
        {"one envelope replayed", std::vector<std::string>(30, replayed)},
        {"a large unreadable message", {std::string(32 << 10, '[')}},
        {"envelopes refused for their clocks",
         std::vector<std::string>(30, encodeEnvelope({peer, std::uint64_t{1} << 40, deleteTrack(peer, 1)}))},
    };
    auto site = makeSite(options);
    std::vector<CRDTIdentifier> revoked;
    site->session->onLinkCutOff = [&](const std::vector<Uuid>&, const std::vector<CRDTIdentifier>& made) {
        revoked = made;
    };
    const auto hostile = connectRawClient(relay);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connect(*site, relay);
        // The link's first envelope goes in: it is what the flood's cut-off takes back.
        const Uuid maker = Uuid::random();
        hostile->send(encodeEnvelope({maker, 1, insertTrack(maker, 1)}));
        ASSERT_TRUE(waitFor([&] { return !site->received.empty() && site->received.back().senderID == maker; }));
        for (const auto& message : c.messages) hostile->send(message);
        ASSERT_TRUE(waitFor([&] { return !site->session->isConnected(); }));
        ASSERT_TRUE(site->states.back().error.has_value());
        EXPECT_NE(site->states.back().error->find("cut off: the link sends messages faster than allowed"),
                  std::string::npos)
            << *site->states.back().error;
        EXPECT_EQ(revoked, std::vector<CRDTIdentifier>(1, CRDTIdentifier{maker, 1}));
    }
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
