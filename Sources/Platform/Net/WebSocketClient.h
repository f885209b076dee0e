#pragma once
// WebSocketClient: one client connection to a WebSocket server (RFC 6455, version 13) over plain TCP.
//
// `connect` resolves the host, opens the connection and performs the opening handshake for `path`; then
// whole messages arrive one at a time (text or binary alike) and `send` writes whole binary messages, in
// the order they were given, one after another. Pings are answered by the client itself. A message larger
// than `maxMessageBytes` is not buffered: the client closes the connection (close code 1009) and reports
// the failure.
//
// Threads: the client runs its socket on a thread of its own; every event is posted to the executor given
// at construction (the main executor for the collaboration session), never called inline. Events of a
// connection that `close` ended or a later `connect` replaced, and every event after the client is
// destroyed, are dropped there. `connect`, `send`, `close` and the destructor are called on that executor.
//
// Events of one connection, in order: `opened` once the handshake succeeded, then `message` and `written`
// as they happen, then `closed` once with the reason text (the connection failed, the server closed it, or
// it could not be made). A connection that `close` ends reports nothing more.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Executor.h"
#include "Platform/Core/UniqueFunction.h"

namespace Platform::Net {

struct WebSocketClientOptions {
    std::size_t maxMessageBytes = std::size_t{1} << 20;
    std::chrono::milliseconds connectTimeout{10000};
    /// Outbound pacing (a token bucket): at most `messageBurst` messages at once, then `messagesPerSecond`.
    /// Messages beyond it wait their turn in the queue. Zero sends as fast as the network takes them.
    double messagesPerSecond = 0.0;
    double messageBurst = 1.0;
};

class WebSocketClient {
public:
    struct Events {
        Platform::Core::UniqueFunction<void()> opened;
        /// A whole message, with the time the client read it off the network (the owner may see it later).
        Platform::Core::UniqueFunction<void(std::string, std::chrono::steady_clock::time_point)> message;
        /// The message `send` numbered so has been handed to the network.
        Platform::Core::UniqueFunction<void(std::uint64_t)> written;
        Platform::Core::UniqueFunction<void(std::string)> closed;
    };

    explicit WebSocketClient(Platform::Core::Executor& deliverOn, WebSocketClientOptions options = {});
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    /// Starts a connection, ending any earlier one (whose events are dropped from now on). Never fails here:
    /// a connection that cannot be made reports `closed`.
    void connect(std::string host, std::uint16_t port, std::string path, Events events);
    /// Queues one binary message on the current connection; returns its number for `written`, or nothing
    /// when there is no connection.
    std::optional<std::uint64_t> send(std::string bytes);
    /// Ends the current connection (a close frame when it is open); it reports nothing more. Messages still
    /// queued are not sent.
    void close();
    /// True from `connect` until the connection reported `closed` or `close` was called.
    bool hasConnection() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace Platform::Net
