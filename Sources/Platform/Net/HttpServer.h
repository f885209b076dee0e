#pragma once
// HttpServer: a small HTTP/1.1 listener for local scripts. Each connection carries one request and one
// reply: accept, read the whole request (the head up to the empty line, then exactly Content-Length bytes
// of body), hand it to the handler, write the reply with "Connection: close", close. A body shared between
// replies (a MappedText) is not copied at all: its pages are spliced into the socket by reference, as a file
// server sends a file from the page cache (SplicedReply.h).
//
// What the server answers by itself, before any handler runs:
// - 400 {"error":"Bad Request"} for a request that is not HTTP (including one cut off by the client
//   closing its side), 413 for a body above `maxBodyBytes`, 411 for body bytes without a Content-Length
//   and for chunked transfer; bytes after a GET or HEAD are a pipelined request, which the close answers
//   (the client sends it again on a new connection);
// - 403 for a request that carries an `Origin` header (web pages) or whose Host header names anything
//   other than the bound loopback address or "localhost" with the server's port; a request without Host
//   (HTTP/1.0 scripts) is accepted.
// - 400 for a request with more than one Host header.
// A connection that has not delivered its whole request within `requestDeadline` is closed without a
// reply and leaves the count; so is one whose client has taken nothing of its reply for the same time.
//
// The limit: at most `maxConnections` connections read their requests, wait for their replies or write them.
// A newcomer beyond it makes room by refusing the oldest connection still sending its request with nothing
// arrived that may end it (silent, or trickling its head: nothing of it was carried out; answered 503 as below), else
// by setting aside the oldest reply whose client takes no more of it for now: such a reply is still written, among at
// most 8 × `maxConnections` (at least 8) set aside, and is dropped only when its client has taken nothing of it for
// `replyStallTime` and another needs its place. So the reply to a request that was carried out always reaches a client
// that reads it. When no room can be made the newcomer is answered 503 Service Unavailable with "Retry-After: 1"
// without its request being read (at most as many refusals at once as replies set aside; beyond that a connection is
// closed unanswered), so a script can tell a busy server from a gone one. Every socket sets TCP_NODELAY. The listener
// binds the configured address only, with address reuse and no port sharing.
//
// Threads: one thread of the server's own runs every socket operation. The handler is called on it and
// must return quickly; it answers through the Responder, once, from any thread. A second thread of the
// server's own (`executor`) takes the work a handler hands over — parsing a body, writing a reply — so a
// large body or reply never holds up the socket thread, and a quick request is answered while it runs. `start`, `stop`
// and the destructor are called by the owner's thread. `stop` closes the listener only: requests in progress still get
// their replies. The destructor closes every connection still open and joins the thread; a Responder called after that
// does nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Core/Executor.h"
#include "Platform/Core/MappedText.h"
#include "Platform/Core/UniqueFunction.h"

namespace Platform::Net {

struct HttpRequest {
    std::string method;  ///< as sent, case kept
    std::string target;  ///< as sent, query included
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  ///< empty when none was sent
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    /// When set, the body sent instead of `body`: a large text kept elsewhere (one reply handed to many
    /// clients) goes out without being copied, neither into the reply nor into the socket.
    std::shared_ptr<const Platform::Core::MappedText> sharedBody;
    /// When positive, sent as Retry-After (seconds): the server is busy, the request was not carried out.
    int retryAfterSeconds = 0;

    /// The body sent: `sharedBody`'s when set, else `body`.
    std::string_view sentBody() const { return sharedBody ? sharedBody->view() : std::string_view(body); }
};

/// The reason phrase the server writes for `status` ("Unknown" for statuses it does not name).
std::string_view reasonPhrase(int status);
/// The exact bytes sent for `response`: status line, Content-Type, Content-Length, Connection, Retry-After when
/// set, body.
std::string serializeResponse(const HttpResponse& response);
/// The same without the body: the head, up to and including the empty line.
std::string serializeResponseHead(const HttpResponse& response);

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  ///< 0 picks a free port (see HttpServer::port)
    std::int64_t maxConnections = 10;
    std::chrono::milliseconds requestDeadline{5000};
    std::size_t maxBodyBytes = 65536;
    std::size_t maxHeaderBytes = 16384;
    /// A reply set aside from the limit is dropped to make way for another only when its client has taken none
    /// of it for this long.
    std::chrono::milliseconds replyStallTime{200};
};

class HttpServer {
public:
    /// Sends the reply of one request; the first call counts, later ones and calls after the server has
    /// gone do nothing. Dropping it uncalled closes the connection without a reply.
    class Responder {
    public:
        Responder() = default;
        void operator()(HttpResponse response);
        struct State;
        explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Responder(Responder&&) noexcept = default;
        Responder& operator=(Responder&&) noexcept = default;
        ~Responder();

    private:
        std::shared_ptr<State> state_;
    };
    using Handler = Platform::Core::UniqueFunction<void(HttpRequest, Responder)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds and starts listening; does nothing when already listening. Throws std::system_error when the
    /// address is not a loopback address, cannot be bound, or is in use; nothing is kept then.
    void start();
    /// Closes the listener; connections in progress finish. Idempotent.
    void stop();
    bool isRunning() const;
    /// The bound port (the chosen one when the options asked for 0); 0 before `start`.
    std::uint16_t port() const;
    /// Connections accepted and not yet closed.
    std::int64_t openConnections() const;
    /// Runs jobs, in order, on the server's work thread (not the socket thread): route code hops here to read
    /// bodies and build replies, off both the main executor and the socket thread. Jobs still queued when the
    /// server is destroyed do not run.
    Platform::Core::Executor& executor();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace Platform::Net
