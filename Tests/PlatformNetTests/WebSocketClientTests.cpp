// The WebSocket client against a server that writes frames by hand on 127.0.0.1: messages in fragments with
// control frames between them, text split inside a character, a flood of pings, a message written a byte at a
// time, and frames that break the protocol (masked, reserved bits, bad close codes, oversized lengths).
// Whole messages arrive; a broken frame ends the connection with `closed` and delivers nothing of itself.
#include <utility>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <sys/socket.h>
#include <thread>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/WebSocketClient.h"

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// One frame as a server sends it (unmasked unless asked), with the length it claims.
std::string frame(int opcode, const std::string& payload, bool fin = true, bool masked = false, int reserved = 0,
                  std::optional<std::uint64_t> claimedLength = std::nullopt) {
    std::string out(1, char((fin ? 0x80 : 0) | (reserved << 4) | opcode));
    const std::uint64_t length = claimedLength.value_or(payload.size());
    const char mask = masked ? char(0x80) : char(0);
    if (length < 126) {
        out += char(mask | char(length));
    } else if (length < 65536) {
        out += char(mask | 126);
        out += char(length >> 8);
        out += char(length & 0xFF);
    } else {
        out += char(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += char((length >> shift) & 0xFF);
    }
    if (!masked) return out + payload;
    const std::string key = "\x01\x02\x03\x04";
    out += key;
    for (std::size_t i = 0; i < payload.size(); ++i) out += char(payload[i] ^ key[i % 4]);
    return out;
}

// Accepts one client, completes the opening handshake, writes `bytes` (one byte per write when asked), ends
// its side, and reads what the client sends until the client closes.
class HandWrittenServer {
public:
    HandWrittenServer(std::string bytes, bool byteByByte)
        : acceptor_(context_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        thread_ = std::thread([this, bytes = std::move(bytes), byteByByte] { serve(bytes, byteByByte); });
    }
    ~HandWrittenServer() { thread_.join(); }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::size_t bytesRead() const { return bytesRead_; }

private:
    void serve(const std::string& bytes, bool byteByByte) {
        tcp::socket socket(context_);
        acceptor_.accept(socket);
        websocket::stream<tcp::socket&> ws(socket);
        ws.accept();
        const int fd = socket.native_handle();
        // Read at once, so the client's answers (pongs, its close) never hold up its reading of what follows.
        std::thread reader([this, fd] {
            char buffer[65536];
            for (;;) {
                const auto got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) return;
                bytesRead_ += static_cast<std::size_t>(got);
            }
        });
        const std::size_t piece = byteByByte ? 1 : bytes.size();
        for (std::size_t sent = 0; sent < bytes.size();) {
            const auto put = ::send(fd, bytes.data() + sent, std::min(piece, bytes.size() - sent), MSG_NOSIGNAL);
            if (put <= 0) break;
            sent += static_cast<std::size_t>(put);
        }
        ::shutdown(fd, SHUT_WR);
        reader.join();
    }

    asio::io_context context_;
    tcp::acceptor acceptor_;
    std::atomic<std::size_t> bytesRead_{0};
    std::thread thread_;
};

TEST(WebSocketClientTest, FramesWrittenByHand) {
    const std::string accent = "\xC3\xA9";
    const int pings = 20'000;
    std::string pingFlood;
    for (int i = 0; i < pings; ++i) pingFlood += frame(9, std::string(125, 'p'));
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages;
        bool byteByByte = false;
    };
    const std::vector<Case> cases{
        {"fragments with a ping and a pong between them",
         frame(2, "hel", false) + frame(9, "p1") + frame(0, "lo ", false) + frame(10, "x") + frame(0, "world") +
             frame(2, "after"),
         {"hello world", "after"}},
        {"text split inside a character", frame(1, accent.substr(0, 1), false) + frame(0, accent.substr(1)), {accent}},
        {"a flood of pings", pingFlood + frame(2, "after"), {"after"}},
        {"a message written a byte at a time", frame(2, "slowly but whole"), {"slowly but whole"}, true},
        {"a masked frame", frame(2, "masked", true, true), {}},
        {"reserved bits", frame(2, "x", true, false, 1), {}},
        {"a continuation with nothing to continue", frame(0, "x"), {}},
        {"a length of 2^63", frame(2, "", true, false, 0, std::uint64_t{1} << 63), {}},
        {"a ping longer than a control frame may be", frame(9, std::string(126, 'a')), {}},
        {"text that is not UTF-8", frame(1, "\xFF\xFE"), {}},
        {"a close with code 999", frame(8, std::string("\x03\xE7", 2) + "odd"), {}},
        {"a close with code 1005", frame(8, std::string("\x03\xED", 2)), {}},
        {"a close with one byte", frame(8, "\x03"), {}},
        {"a fragment that starts a message and never ends it", frame(2, "never", false), {}},
    };
    Platform::Core::RunLoop loop;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandWrittenServer server(c.bytes, c.byteByByte);
        Platform::Net::WebSocketClient client(loop);
        std::vector<std::string> messages;
        std::optional<std::string> closed;
        Platform::Net::WebSocketClient::Events events;
        events.message = [&](std::string bytes, auto) { messages.push_back(std::move(bytes)); };
        events.closed = [&](std::string reason) { closed = std::move(reason); };
        client.connect("127.0.0.1", server.port(), "/sync", std::move(events));
        ASSERT_TRUE(loop.runUntil([&] { return closed.has_value(); }, 60s));
        EXPECT_EQ(messages, c.messages);
        EXPECT_FALSE(client.hasConnection());
    }
}

}  // namespace
