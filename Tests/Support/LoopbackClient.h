#pragma once
// A raw TCP client for tests of the loopback HTTP server: connect to 127.0.0.1, send bytes as given (in
// pieces when asked), read until the server closes. Reads give up after a generous safety timeout so a
// broken server fails the test instead of hanging it; no test measures time with it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

/// The address of `port` on 127.0.0.1.
inline sockaddr_in loopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

/// A port nobody listens on now (the kernel's choice for a socket bound to port 0, released again).
inline std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    auto address = loopbackAddress(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class LoopbackSocket {
public:
    /// `receiveBuffer` (bytes), when given, is set before connecting: a client that holds little of a reply.
    explicit LoopbackSocket(std::uint16_t port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) throw std::runtime_error("socket failed");
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        timeval timeout{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const sockaddr_in address = loopbackAddress(port);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            throw std::runtime_error("connect failed");
        }
    }
    ~LoopbackSocket() { ::close(fd_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) throw std::runtime_error("send failed");
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    void closeWriteSide() { ::shutdown(fd_, SHUT_WR); }
    /// The first bytes the server sends (fewer if it closes first): waits until it has begun to answer.
    std::string readSome(std::size_t count) {
        std::string out(count, '\0');
        const auto got = ::recv(fd_, out.data(), count, MSG_WAITALL);
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return out;
    }
    /// Everything the server sends until it closes (or resets) the connection.
    std::string readAll() {
        std::string out;
        char buffer[65536];
        for (;;) {
            const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return out;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
};

/// Sends `pieces` one after the other and returns the whole reply.
inline std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces) {
    LoopbackSocket socket(port);
    for (const auto& piece : pieces) socket.send(piece);
    return socket.readAll();
}

struct ParsedReply {
    int status = 0;
    std::string head;
    std::string body;
};

/// Splits a reply into its status code, head and body; status 0 for no reply at all.
inline ParsedReply parseReply(const std::string& reply) {
    ParsedReply parsed;
    const auto end = reply.find("\r\n\r\n");
    if (reply.size() < 12 || end == std::string::npos) return parsed;
    parsed.status = std::stoi(reply.substr(9, 3));
    parsed.head = reply.substr(0, end);
    parsed.body = reply.substr(end + 4);
    return parsed;
}

/// A request with Host and, when there is a body, Content-Length.
inline std::string httpRequest(std::string_view method, std::string_view target, std::uint16_t port,
                               std::string_view body = {}, std::string_view extraHeaders = {}) {
    std::string out = std::string(method) + " " + std::string(target) +
                      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + std::string(extraHeaders);
    if (!body.empty() || method == "POST") out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace TestSupport
