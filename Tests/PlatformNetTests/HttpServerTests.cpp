// The loopback HTTP listener: framing of requests and replies, the refusals at the door, the request
// deadline and the connection limit, and binding.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Platform/Net/HttpServer.h"
#include "Support/LoopbackClient.h"

namespace {

using Platform::Net::HttpRequest;
using Platform::Net::HttpResponse;
using Platform::Net::HttpServer;
using Platform::Net::HttpServerOptions;
using TestSupport::exchange;
using TestSupport::httpRequest;
using TestSupport::parseReply;

// A text of `size` bytes that shows where a byte went missing or was sent twice.
std::string patterned(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = char('a' + (i * 7 + i / 26) % 26);
    return text;
}

/// Reads a whole reply `piece` bytes at a time: a client slower than the server, which then waits for it.
std::string readInPieces(TestSupport::LoopbackSocket& socket, std::size_t piece) {
    std::string reply;
    for (;;) {
        auto got = socket.readSome(piece);
        if (got.empty()) return reply;
        reply += got;
    }
}

// A newcomer beyond the limit is told the server is busy, before its request is read: a script can tell that
// from a server that is gone, and knows its request was not carried out.
void expectBusy(const std::string& reply) {
    const auto parsed = parseReply(reply);
    EXPECT_EQ(parsed.status, 503) << reply;
    EXPECT_NE(parsed.head.find("\r\nRetry-After: 1"), std::string::npos) << parsed.head;
    EXPECT_EQ(parsed.body, "{\"error\":\"Service Unavailable\"}");
}

// Answers every request at once with its method, target and body length, and remembers the last body.
class EchoServerTest : public ::testing::Test {
protected:
    void startServer(HttpServerOptions options = {}) {
        server = std::make_unique<HttpServer>(options, [this](HttpRequest request, HttpServer::Responder respond) {
            {
                std::lock_guard lock(mutex);
                lastBody = request.body;
            }
            respond(
                HttpResponse{200, request.method + " " + request.target + " " + std::to_string(request.body.size())});
        });
        server->start();
        port = server->port();
    }
    void SetUp() override { startServer(); }

    std::string lastBodySeen() {
        std::lock_guard lock(mutex);
        return lastBody;
    }

    // Waits (without a time limit of its own: the test runner's applies) until the count reads `count`.
    void waitForOpenConnections(std::int64_t count) {
        while (server->openConnections() != count) std::this_thread::yield();
    }

    std::unique_ptr<HttpServer> server;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::string lastBody;
};

TEST_F(EchoServerTest, ReplyIsFramedWithTheThreeHeadersInOneMessage) {
    const auto reply = exchange(port, {"GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                       "\r\nUser-Agent: test\r\nAccept: */*\r\n\r\n"});
    EXPECT_EQ(reply,
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
              "GET /health 0");
}

TEST_F(EchoServerTest, ContentLengthCountsBytes) {
    const auto bytes = Platform::Net::serializeResponse({200, "{\"t\":\"\xC3\xA9\"}"});
    EXPECT_NE(bytes.find("Content-Length: 10\r\n"), std::string::npos);
}

TEST_F(EchoServerTest, ReasonPhrases) {
    EXPECT_EQ(Platform::Net::reasonPhrase(404), "Not Found");
    EXPECT_EQ(Platform::Net::reasonPhrase(422), "Unprocessable Entity");
    EXPECT_EQ(Platform::Net::reasonPhrase(503), "Service Unavailable");
    EXPECT_EQ(Platform::Net::reasonPhrase(500), "Unknown");
    EXPECT_EQ(Platform::Net::reasonPhrase(501), "Unknown");
}

TEST_F(EchoServerTest, RequestCutOffBeforeItsHeadEndsIsABadRequest) {
    TestSupport::LoopbackSocket socket(port);
    socket.send("GET");
    socket.closeWriteSide();
    const auto reply = parseReply(socket.readAll());
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "{\"error\":\"Bad Request\"}");
}

TEST_F(EchoServerTest, MalformedRequestLinesAreBadRequests) {
    for (const std::string text :
         {"\r\n\r\n", "GET\r\n\r\n", "GET /health HTTP/1.1\nHost: x\n\n", "\xFF\xFE /x HTTP/1.1\r\n\r\n"}) {
        const auto reply = parseReply(exchange(port, {text}));
        EXPECT_EQ(reply.status, 400) << text;
    }
}

TEST_F(EchoServerTest, ConnectionClosedWithoutSendingGetsNoReply) {
    TestSupport::LoopbackSocket socket(port);
    socket.closeWriteSide();
    EXPECT_EQ(socket.readAll(), "");
}

TEST_F(EchoServerTest, BodyIsReadWholeWhenItArrivesInPieces) {
    const std::string body(60000, 'x');
    const auto head = httpRequest("POST", "/script", port, body)
                          .substr(0, httpRequest("POST", "/script", port, body).size() - body.size());
    const auto reply = parseReply(exchange(port, {head, body.substr(0, 1), body.substr(1, 30000), body.substr(30001)}));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "POST /script 60000");
    EXPECT_EQ(lastBodySeen(), body);
}

TEST_F(EchoServerTest, BodyLimits) {
    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    const auto host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::vector<Case> cases{
        {"exactly the limit", httpRequest("POST", "/x", port, std::string(65536, 'a')), 200},
        {"one byte over", httpRequest("POST", "/x", port, std::string(65537, 'a')), 413},
        {"announced over", "POST /x HTTP/1.1\r\n" + host + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'a'),
         413},
        {"chunked", "POST /x HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"body without length", "POST /x HTTP/1.1\r\n" + host + "\r\n{\"a\":1}", 411},
    };
    for (const auto& c : cases) EXPECT_EQ(parseReply(exchange(port, {c.request})).status, c.status) << c.name;
}

// A client that pipelines gets the reply of its first request, and the close tells it to send the rest again.
TEST_F(EchoServerTest, APipelinedRequestIsAnsweredOnceForTheFirst) {
    const auto next = httpRequest("GET", "/timeline", port);
    struct Case {
        std::string first;
        std::string echoed;
    };
    const std::vector<Case> cases{
        {httpRequest("GET", "/health", port), "GET /health 0"},
        {httpRequest("HEAD", "/health", port), "HEAD /health 0"},
        {httpRequest("POST", "/script", port, "[]"), "POST /script 2"},
    };
    for (const auto& c : cases) {
        const auto reply = parseReply(exchange(port, {c.first + next}));
        EXPECT_EQ(reply.status, 200) << c.first;
        EXPECT_EQ(reply.body, c.echoed);
    }
}

TEST_F(EchoServerTest, OnlyLocalScriptsAreServed) {
    const auto portText = std::to_string(port);
    struct Case {
        std::string headers;
        int status;
    };
    const std::vector<Case> cases{
        {"Host: 127.0.0.1:" + portText + "\r\n", 200},
        {"Host: localhost:" + portText + "\r\n", 200},
        {"Host: LOCALHOST:" + portText + "\r\n", 200},
        {"", 200},  // no Host at all, as HTTP/1.0 scripts send
        {"Host: evil.example:" + portText + "\r\n", 403},
        {"Host: 127.0.0.1:1\r\n", 403},
        {"Host: 127.0.0.1\r\n", 403},
        {"Host: localhost:" + portText + "\r\nOrigin: http://evil.example\r\n", 403},
        {"Host: 127.0.0.1:" + portText + "\r\nOrigin: null\r\n", 403},
        // Only one Host can be checked: a second one, even a good one, is refused.
        {"Host: 127.0.0.1:" + portText + "\r\nHost: evil.example\r\n", 400},
        {"Host: 127.0.0.1:" + portText + "\r\nHost: 127.0.0.1:" + portText + "\r\n", 400},
    };
    for (const auto& c : cases) {
        const auto reply = parseReply(exchange(port, {"GET /health HTTP/1.0\r\n" + c.headers + "\r\n"}));
        EXPECT_EQ(reply.status, c.status) << c.headers;
        if (c.status == 403) {
            EXPECT_EQ(reply.body, "{\"error\":\"Forbidden\"}");
        }
    }
}

TEST_F(EchoServerTest, MethodAndTargetAreKeptAsSent) {
    EXPECT_EQ(parseReply(exchange(port, {httpRequest("get", "/Health/?a=1", port)})).body, "get /Health/?a=1 0");
}

class DeadlineTest : public EchoServerTest {
protected:
    void SetUp() override {
        HttpServerOptions options;
        options.requestDeadline = std::chrono::milliseconds(150);
        startServer(options);
    }
};

TEST_F(DeadlineTest, HalfARequestIsClosedWithoutReplyAndLeavesTheCount) {
    TestSupport::LoopbackSocket socket(port);
    socket.send("POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345");
    EXPECT_EQ(socket.readAll(), "");
    waitForOpenConnections(0);
}

TEST_F(DeadlineTest, SilentConnectionsDoNotLockScriptsOut) {
    std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<TestSupport::LoopbackSocket>(port));
    waitForOpenConnections(10);
    // The eleventh takes the slot of the oldest silent one at once, which is told the server is busy...
    EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status, 200);
    expectBusy(idle.front()->readAll());
    idle.erase(idle.begin());
    // ...and the others are closed when their deadline has passed.
    waitForOpenConnections(0);
    for (auto& socket : idle) EXPECT_EQ(socket->readAll(), "");
}

TEST(HttpServerDeadlineTest, AClientThatDoesNotReadItsReplyIsDropped) {
    HttpServerOptions options;
    // Long enough for every request to be read while the handler copies a large reply for each of the others on
    // the socket thread (seconds under ThreadSanitizer on a busy machine); the drop comes that long after the
    // clients stop taking bytes.
    options.requestDeadline = std::chrono::seconds(3);
    // Far more than the socket buffers of both ends hold, so the write stalls until the client reads.
    const std::string large(24 << 20, 'x');
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        respond(HttpResponse{200, request.target == "/large" ? large : "{}"});
    });
    server.start();
    const auto port = server.port();
    std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> stalled;
    for (int i = 0; i < 10; ++i) {
        stalled.push_back(std::make_unique<TestSupport::LoopbackSocket>(port));
        stalled.back()->send(httpRequest("GET", "/large", port));
    }
    // Each has been taken and is being answered (before that, no open connection could also mean none accepted
    // yet); then the deadline closes them all.
    for (auto& socket : stalled) ASSERT_EQ(socket->readSome(5), "HTTP/");
    while (server.openConnections() != 0) std::this_thread::yield();
    EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status, 200);
    // What they read now is cut short: the server gave up on them.
    EXPECT_LT(stalled.front()->readAll().size(), large.size());
}

// A full socket takes more only once a good part of it has drained (a third of a send buffer of megabytes), so a
// client that reads a large reply slowly but without stopping leaves the server nothing to write for longer than
// the deadline. Every byte the client takes puts the deadline off: it gets the whole reply, whether the reply's
// own body or one sent by reference. (The client pauses a few milliseconds between reads, far inside the
// deadline on however slow a machine; the kernel lets the server write about once a second here.)
TEST(HttpServerDeadlineTest, AClientReadingSlowlyButSteadilyGetsTheWholeReply) {
    HttpServerOptions options;
    options.requestDeadline = std::chrono::seconds(1);
    const auto text = patterned(6 << 20);
    const auto shared = Platform::Core::MappedText::copyOf(text);
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        if (request.target == "/shared") return respond(HttpResponse{200, {}, "application/json", shared});
        respond(HttpResponse{200, text});
    });
    server.start();
    const auto port = server.port();
    const auto whole = Platform::Net::serializeResponse(HttpResponse{200, text});
    const std::vector<std::string> targets{"/own", "/shared"};
    std::vector<std::string> replies(targets.size());
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < targets.size(); ++i)
        clients.emplace_back([&reply = replies[i], &target = targets[i], port] {
            TestSupport::LoopbackSocket socket(port, 16 << 10);
            socket.send(httpRequest("GET", target, port));
            for (auto piece = socket.readSome(4096); !piece.empty(); piece = socket.readSome(4096)) {
                reply += piece;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    for (auto& client : clients) client.join();
    for (std::size_t i = 0; i < targets.size(); ++i)
        EXPECT_TRUE(replies[i] == whole) << targets[i] << ": a reply of " << replies[i].size() << " bytes, not "
                                         << whole.size();
}

// Clients that keep the limit's worth of connections (and ten times more) open by sending their heads a
// byte at a time do not keep a script that sends its request at once from being served.
TEST(HttpServerLimitTest, TricklingConnectionsDoNotLockScriptsOut) {
    HttpServer server({}, [](HttpRequest, HttpServer::Responder respond) { respond(HttpResponse{200, "{}"}); });
    server.start();
    const auto port = server.port();
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        // A valid head that never ends: the request line and Host, then one padding header after another.
        const std::string start = "GET /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
        const std::string padding = "X-Pad: 1\r\n";
        auto byteAt = [&](std::size_t n) {
            return n < start.size() ? start[n] : padding[(n - start.size()) % padding.size()];
        };
        std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> sockets(100);
        std::vector<std::size_t> sent(sockets.size(), 0);
        while (!stop) {
            for (std::size_t i = 0; i < sockets.size() && !stop; ++i) {
                try {
                    if (!sockets[i]) {
                        sockets[i] = std::make_unique<TestSupport::LoopbackSocket>(port);
                        sent[i] = 0;
                    }
                    sockets[i]->send(std::string(1, byteAt(sent[i])));
                    ++sent[i];
                } catch (const std::exception&) {
                    sockets[i].reset();  // dropped by the server: come back
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    while (server.openConnections() < 10) std::this_thread::yield();
    int served = 0;
    constexpr int attempts = 100;
    for (int i = 0; i < attempts; ++i) {
        if (parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status == 200) ++served;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // spread over many rounds of trickling
    }
    stop = true;
    trickler.join();
    EXPECT_GT(served, attempts * 95 / 100);
}

// Clients that ask for a reply far larger than the socket buffers and never read it hold their slots while
// the server writes; they keep coming back. A script asking for "/health" in between is still served: a
// connection stalled on its reply makes room like one stalled on its request.
TEST(HttpServerLimitTest, ClientsThatNeverReadTheirRepliesDoNotLockScriptsOut) {
    const auto large = Platform::Core::MappedText::copyOf(std::string(32 << 20, 'x'));
    HttpServer server({}, [&](HttpRequest request, HttpServer::Responder respond) {
        HttpResponse response{200, "{}"};
        if (request.target == "/large") response.sharedBody = large;
        respond(std::move(response));
    });
    server.start();
    const auto port = server.port();
    // Every open stalled connection has been answered and is being written to before the script starts.
    std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> stalled;
    auto stall = [&] {
        stalled.push_back(std::make_unique<TestSupport::LoopbackSocket>(port));
        stalled.back()->send(httpRequest("GET", "/large", port));
    };
    for (int i = 0; i < 10; ++i) stall();
    for (auto& socket : stalled) ASSERT_EQ(socket->readSome(5), "HTTP/");
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
        // One more stalled client every few milliseconds, never reading; the oldest are let go only far behind.
        for (int round = 0; round < 2000 && !stop; ++round) {
            try {
                stall();
            } catch (const std::exception&) {
            }
            if (stalled.size() > 200) stalled.erase(stalled.begin());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int served = 0;
    constexpr int attempts = 100;
    for (int i = 0; i < attempts; ++i) {
        if (parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status == 200) ++served;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    attacker.join();
    EXPECT_GT(served, attempts * 95 / 100);
}

TEST(HttpServerLimitTest, ConnectionsWaitingForRepliesHoldTheirSlotsUntilAnswered) {
    std::mutex mutex;
    std::vector<HttpServer::Responder> pending;
    std::atomic<int> handled{0};
    HttpServerOptions options;
    options.maxConnections = 2;
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        ++handled;
        if (request.target == "/after") return respond(HttpResponse{200, "{}"});
        std::lock_guard lock(mutex);
        pending.push_back(std::move(respond));
    });
    server.start();
    const auto port = server.port();
    std::vector<std::thread> clients;
    std::vector<std::string> replies(2);
    for (int i = 0; i < 2; ++i)
        clients.emplace_back(
            [&, i] { replies[static_cast<std::size_t>(i)] = exchange(port, {httpRequest("GET", "/slow", port)}); });
    for (;;) {
        std::lock_guard lock(mutex);
        if (pending.size() == 2) break;
    }
    expectBusy(exchange(port, {httpRequest("GET", "/third", port)}));
    // Also when the newcomer sends its request only after the answer has been written, and with a body.
    {
        TestSupport::LoopbackSocket late(port);
        EXPECT_EQ(late.readSome(12), "HTTP/1.1 503");
        late.send(httpRequest("POST", "/commands", port, std::string(60000, ' ')));
        EXPECT_NE(late.readAll().find("Retry-After: 1"), std::string::npos);
    }
    EXPECT_EQ(handled, 2);
    {
        std::lock_guard lock(mutex);
        for (auto& respond : pending) respond(HttpResponse{200, "{}"});
        pending.clear();
    }
    for (auto& client : clients) client.join();
    for (const auto& reply : replies) EXPECT_EQ(parseReply(reply).status, 200);
    while (server.openConnections() != 0) std::this_thread::yield();
    // Room again: the next script is served.
    EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/after", port)})).status, 200);
}

TEST(HttpServerLimitTest, ZeroConnectionsRefusesEveryOne) {
    HttpServerOptions options;
    options.maxConnections = 0;
    std::atomic<int> handled{0};
    HttpServer server(options, [&](HttpRequest, HttpServer::Responder respond) {
        ++handled;
        respond(HttpResponse{200, "{}"});
    });
    server.start();
    expectBusy(exchange(server.port(), {httpRequest("GET", "/health", server.port())}));
    EXPECT_EQ(handled, 0);
}

// A client that pauses while its large reply is written (its socket full) is not dropped to make room for
// newcomers: its reply is set aside from the limit and still reaches it whole once it reads on.
TEST(HttpServerLimitTest, AReplyWhoseClientPausesIsSetAsideNotDropped) {
    const auto text = patterned(16 << 20);
    HttpServerOptions options;
    options.maxConnections = 1;
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        respond(HttpResponse{200, request.target == "/large" ? text : "{}"});
    });
    server.start();
    const auto port = server.port();
    TestSupport::LoopbackSocket pausing(port);
    pausing.send(httpRequest("GET", "/large", port));
    auto reply = pausing.readSome(5);
    ASSERT_EQ(reply, "HTTP/");
    // The one slot is held by the paused reply; each newcomer takes it in turn once that reply is set aside.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status, 200) << i;
    reply += pausing.readAll();
    EXPECT_TRUE(reply == Platform::Net::serializeResponse(HttpResponse{200, text}))
        << "a reply of " << reply.size() << " bytes";
}

// The replies set aside are bounded (8 per slot); when they are full, one is dropped to make room only when its
// client has taken nothing for `replyStallTime`. Clients that pause for less are all served whole, and the
// newcomer that finds no room is told the server is busy.
TEST(HttpServerLimitTest, SetAsideRepliesAreDroppedOnlyWhenTheirClientsStalledLongEnough) {
    const auto text = patterned(8 << 20);
    HttpServerOptions options;
    options.maxConnections = 1;
    options.replyStallTime = std::chrono::minutes(10);  // longer than the test: none has stalled long enough
    options.requestDeadline = std::chrono::minutes(10);
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        respond(HttpResponse{200, request.target == "/large" ? text : "{}"});
    });
    server.start();
    const auto port = server.port();
    // Nine pausing clients: eight set aside, the ninth holds the slot.
    std::vector<std::unique_ptr<TestSupport::LoopbackSocket>> pausing;
    std::vector<std::string> replies;
    for (int i = 0; i < 9; ++i) {
        pausing.push_back(std::make_unique<TestSupport::LoopbackSocket>(port));
        pausing.back()->send(httpRequest("GET", "/large", port));
        replies.push_back(pausing.back()->readSome(5));
        ASSERT_EQ(replies.back(), "HTTP/") << i;
    }
    expectBusy(exchange(port, {httpRequest("GET", "/health", port)}));
    const auto whole = Platform::Net::serializeResponse(HttpResponse{200, text});
    for (std::size_t i = 0; i < pausing.size(); ++i) {
        replies[i] += pausing[i]->readAll();
        EXPECT_TRUE(replies[i] == whole) << i << ": a reply of " << replies[i].size() << " bytes";
    }
}

// A handler hands its slow work (a large body to parse, a reply to write) to the work thread; the socket thread
// keeps serving meanwhile, so a quick request is answered while that work is still running.
TEST(HttpServerWorkThreadTest, SlowWorkDoesNotHoldUpAQuickRequest) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> slowStarted{false};
    HttpServer* serving = nullptr;
    HttpServer server({}, [&](HttpRequest request, HttpServer::Responder respond) {
        if (request.target == "/quick") return respond(HttpResponse{200, "{}"});
        EXPECT_FALSE(serving->executor().isCurrent());
        serving->executor().post([&, respond = std::make_shared<HttpServer::Responder>(std::move(respond))] {
            EXPECT_TRUE(serving->executor().isCurrent());
            slowStarted = true;
            released.wait();
            (*respond)(HttpResponse{200, "{\"slow\":true}"});
        });
    });
    serving = &server;
    server.start();
    const auto port = server.port();
    std::string slowReply;
    std::thread slowClient([&] { slowReply = exchange(port, {httpRequest("GET", "/slow", port)}); });
    while (!slowStarted) std::this_thread::yield();
    EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/quick", port)})).status, 200);
    release.set_value();
    slowClient.join();
    EXPECT_EQ(parseReply(slowReply).body, "{\"slow\":true}");
}

// One text handed to many clients at once is sent by reference, never copied: every client gets the very bytes
// of the same reply with the body copied into it — status line, headers and body — whether it reads at once or
// a piece at a time. Sizes around the pipe's room of one megabyte and the socket buffers.
TEST(HttpServerSharedBodyTest, ASharedBodyIsSentAsTheSameBodyCopiedWouldBe) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{1} << 20,
                                   (std::size_t{1} << 20) + 1, (std::size_t{3} << 20) + 7}) {
        const auto text = patterned(size);
        const auto shared = Platform::Core::MappedText::copyOf(text);
        HttpServer server({}, [&](HttpRequest, HttpServer::Responder respond) {
            respond(HttpResponse{200, "ignored when a shared body is set", "application/json", shared});
        });
        server.start();
        const auto port = server.port();
        const auto copied = Platform::Net::serializeResponse(HttpResponse{200, text, "application/json"});
        std::vector<std::string> replies(4);
        std::vector<std::thread> clients;
        for (std::size_t i = 0; i < replies.size(); ++i)
            clients.emplace_back([&reply = replies[i], port, i] {
                TestSupport::LoopbackSocket socket(port);
                socket.send(httpRequest("GET", "/large", port));
                reply = i == 0 ? readInPieces(socket, 1000) : socket.readAll();
            });
        for (auto& client : clients) client.join();
        for (const auto& reply : replies)
            EXPECT_TRUE(reply == copied) << size << " bytes: a reply of " << reply.size() << " bytes, not "
                                         << copied.size();
    }
}

// Clients that leave in the middle of a shared reply (after its first bytes, their side closed with the rest
// unread) break nothing: the server lets them go, answers the next requests, and a client that stays still gets
// the whole reply.
TEST(HttpServerSharedBodyTest, ClientsLeavingMidReplyLeaveTheServerAnswering) {
    const auto text = patterned(24 << 20);
    const auto shared = Platform::Core::MappedText::copyOf(text);
    HttpServerOptions options;
    options.maxConnections = 32;
    HttpServer server(options, [&](HttpRequest request, HttpServer::Responder respond) {
        HttpResponse response{200, "{}"};
        if (request.target == "/large") response.sharedBody = shared;
        respond(std::move(response));
    });
    server.start();
    const auto port = server.port();
    const auto whole = Platform::Net::serializeResponse(HttpResponse{200, text});
    for (int round = 0; round < 3; ++round) {
        std::string stayed;
        std::thread staying([&] { stayed = exchange(port, {httpRequest("GET", "/large", port)}); });
        for (int i = 0; i < 8; ++i) {
            TestSupport::LoopbackSocket leaving(port);
            leaving.send(httpRequest("GET", "/large", port));
            ASSERT_EQ(leaving.readSome(5), "HTTP/");
        }
        staying.join();
        EXPECT_TRUE(stayed == whole) << "a reply of " << stayed.size() << " bytes";
        EXPECT_EQ(parseReply(exchange(port, {httpRequest("GET", "/health", port)})).status, 200);
    }
    // Every connection of those that left is closed, none left hanging on its reply.
    while (server.openConnections() != 0) std::this_thread::yield();
}

TEST(HttpServerLifetimeTest, StopLetsARequestInProgressFinish) {
    std::mutex mutex;
    std::optional<HttpServer::Responder> pending;
    HttpServer server({}, [&](HttpRequest, HttpServer::Responder respond) {
        std::lock_guard lock(mutex);
        pending.emplace(std::move(respond));
    });
    server.start();
    const auto port = server.port();
    std::string reply;
    std::thread client([&] { reply = exchange(port, {httpRequest("GET", "/slow", port)}); });
    for (;;) {
        std::lock_guard lock(mutex);
        if (pending) break;
    }
    server.stop();
    EXPECT_FALSE(server.isRunning());
    {
        std::lock_guard lock(mutex);
        (*pending)(HttpResponse{200, "{\"late\":true}"});
    }
    client.join();
    EXPECT_EQ(parseReply(reply).body, "{\"late\":true}");
    EXPECT_THROW(TestSupport::LoopbackSocket{port}, std::runtime_error);
}

TEST(HttpServerLifetimeTest, ResponderOutlivingTheServerDoesNothing) {
    std::optional<HttpServer::Responder> kept;
    std::mutex mutex;
    std::string reply;
    std::thread client;
    {
        HttpServer server({}, [&](HttpRequest, HttpServer::Responder respond) {
            std::lock_guard lock(mutex);
            kept.emplace(std::move(respond));
        });
        server.start();
        const auto port = server.port();
        client = std::thread([&, port] { reply = exchange(port, {httpRequest("GET", "/slow", port)}); });
        for (;;) {
            std::lock_guard lock(mutex);
            if (kept) break;
        }
    }
    // Going away closed the waiting connection without a reply.
    client.join();
    EXPECT_EQ(reply, "");
    (*kept)(HttpResponse{200, "{}"});
    kept.reset();
}

TEST(HttpServerBindingTest, RefusesAddressesOtherThanLoopbackAndPortsInUse) {
    auto handler = [](HttpRequest, HttpServer::Responder respond) { respond(HttpResponse{200, "{}"}); };
    for (const std::string host : {"0.0.0.0", "::", "8.8.8.8", "example.org"}) {
        HttpServerOptions options;
        options.host = host;
        HttpServer server(options, handler);
        EXPECT_THROW(server.start(), std::system_error) << host;
        EXPECT_FALSE(server.isRunning());
    }
    HttpServer first({}, handler);
    first.start();
    HttpServerOptions same;
    same.port = first.port();
    HttpServer second(same, handler);
    EXPECT_THROW(second.start(), std::system_error);
    EXPECT_FALSE(second.isRunning());
}

}  // namespace
