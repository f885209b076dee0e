#pragma once
// A minimal collaboration server for tests and benchmarks: a WebSocket server on 127.0.0.1 (a free port)
// that accepts any path and forwards every message one client sends, as a binary message, to every other
// connected client, in the order it read them. It runs on a thread of its own; destroying it closes every
// connection at once (what a crashed server looks like to its clients).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace TestSupport {

class WebSocketRelay {
public:
    WebSocketRelay();
    ~WebSocketRelay();
    WebSocketRelay(const WebSocketRelay&) = delete;
    WebSocketRelay& operator=(const WebSocketRelay&) = delete;

    std::uint16_t port() const;
    /// Clients whose opening handshake has completed and that have not gone.
    std::size_t openConnections() const;
    /// Opening handshakes completed so far. Once it has grown past a count taken before a client connects,
    /// that client is among those the relay forwards to: a client that sees its own connection open may
    /// otherwise send before the relay has taken in a client that opened just before it.
    std::uint64_t connectionsAccepted() const;
    /// Messages read from clients so far.
    std::uint64_t messagesRead() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace TestSupport
