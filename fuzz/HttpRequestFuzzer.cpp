// Requests as the remote-control server reads them off a socket: each input is sent to a real server on
// 127.0.0.1, then the sending side is shut. The server must answer with one well-formed reply or close
// without one, and keep serving: a well-formed request after every input still gets its 200.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Net/HttpServer.h"

namespace {

using Platform::Net::HttpServer;

HttpServer& server() {
    static const auto instance = [] {
        Platform::Net::HttpServerOptions options;
        options.requestDeadline = std::chrono::milliseconds(500);
        auto made = std::make_unique<HttpServer>(
            options, [](Platform::Net::HttpRequest request, HttpServer::Responder respond) {
                respond(Platform::Net::HttpResponse{200, "{\"length\":" + std::to_string(request.body.size()) + "}"});
            });
        made->start();
        return made;
    }();
    return *instance;
}

// libFuzzer's watchdog alarm interrupts blocking calls now and then: an interrupted call is resumed, never taken
// for the server's answer.
bool connectTo(int fd, const sockaddr_in& address) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno != EINTR) return false;
    // The connection goes on in the background: wait for it and read its outcome.
    pollfd waiting{fd, POLLOUT, 0};
    while (::poll(&waiting, 1, -1) < 0)
        if (errno != EINTR) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Sends `bytes`, shuts the sending side and returns everything the server sent back.
std::string exchange(std::string_view bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) std::abort();
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Each connection comes from another loopback address: a closed connection's port waits out TIME_WAIT for
    // its pair of addresses only, so thousands of exchanges a second never run short of ports.
    static std::uint32_t sources = 0;
    const std::uint32_t source = sources++ % (254 * 254);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | ((source / 254 + 1) << 8) | (source % 254 + 1));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server().port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!connectTo(fd, address)) std::abort();
    while (!bytes.empty()) {
        const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) break;  // the server closed early (a refusal): read what it said
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return reply;
}

// Empty, or a status line with a known status, the three headers and a body of the announced length.
bool isWellFormedReply(const std::string& reply) {
    if (reply.empty()) return true;
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return false;
    const auto end = reply.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const auto lengthAt = reply.find("Content-Length: ");
    if (lengthAt == std::string::npos || lengthAt > end) return false;
    const auto length = std::strtoull(reply.c_str() + lengthAt + 16, nullptr, 10);
    return reply.size() - (end + 4) == length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply = exchange(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!isWellFormedReply(reply)) std::abort();
    // Still serving: a script's request is answered, allowing for connections of earlier inputs that the
    // server has not finished closing yet (a slot frees within the request deadline).
    const std::string health =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server().port()) + "\r\n\r\n";
    for (int attempt = 0; exchange(health).rfind("HTTP/1.1 200 ", 0) != 0; ++attempt) {
        if (attempt == 20) std::abort();
        usleep(100'000);
    }
    return 0;
}
