// <utility> must precede the Asio headers with g++ 12 and coroutines.
#include <utility>

#include "Platform/Net/HttpServer.h"
#include "Platform/Net/SplicedReply.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cctype>
#include <cstring>
#include <linux/sockios.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace Platform::Net {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

std::string serializeResponseHead(const HttpResponse& response) {
    std::string out;
    out.reserve(128);
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += reasonPhrase(response.status);
    out += "\r\nContent-Type: ";
    out += response.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(response.sentBody().size());
    out += "\r\nConnection: close\r\n";
    if (response.retryAfterSeconds > 0) out += "Retry-After: " + std::to_string(response.retryAfterSeconds) + "\r\n";
    out += "\r\n";
    return out;
}

std::string serializeResponse(const HttpResponse& response) {
    return serializeResponseHead(response) + std::string(response.sentBody());
}

namespace {

HttpResponse errorResponse(int status, std::string_view message) {
    // Fixed texts without characters that need escaping, so no JSON writer is needed at this layer.
    return {status, std::string("{\"error\":\"") + std::string(message) + "\"}", "application/json"};
}

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Requests of these methods carry no body, so bytes that follow their head belong to the next request.
bool carriesNoBody(http::verb method) { return method == http::verb::get || method == http::verb::head; }

class IoExecutor final : public Platform::Core::Executor {
public:
    explicit IoExecutor(asio::io_context& context) : context_(context) {}
    void post(Job job) override {
        asio::post(context_, [job = std::make_shared<Job>(std::move(job))] { (*job)(); });
    }
    bool isCurrent() const override { return context_.get_executor().running_in_this_thread(); }

private:
    asio::io_context& context_;
};

}  // namespace

class Connection;

// Members are declared so that the context goes after the acceptor and before what connections touch.
struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    explicit Impl(HttpServerOptions options, Handler handler)
        : options(std::move(options)), handler(std::move(handler)), executor(workContext) {}

    void acceptNext();
    bool makeRoom();
    bool park(Connection& writer);
    void refuse(tcp::socket socket);
    std::set<std::string> allowedHosts() const;
    /// Replies set aside from the limit (parked writers), and refusals being answered, each at most this many.
    std::int64_t spareRoom() const { return std::max<std::int64_t>(8, 8 * options.maxConnections); }

    HttpServerOptions options;
    Handler handler;  // called on the server's thread only
    std::atomic<bool> running{false};
    std::atomic<bool> started{false};
    std::atomic<std::uint16_t> boundPort{0};
    std::atomic<std::int64_t> open{0};
    // Socket thread only: connections in each place (Connection::Place).
    std::int64_t inSlots = 0;
    std::int64_t parked = 0;
    std::int64_t refusing = 0;
    std::set<std::string> hosts;  // written before the thread starts, then read-only
    asio::io_context context;
    asio::io_context workContext;  // the work thread's: bodies and replies, apart from the sockets
    IoExecutor executor;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> workGuard;
    std::optional<tcp::acceptor> acceptor;               // touched on the server's thread once the thread runs
    std::vector<std::weak_ptr<Connection>> connections;  // likewise; closed by the owner once the thread has ended
    std::thread thread;
    std::thread workThread;
};

// Declared in destruction order: the work count, then the connection (its socket), then the server that owns
// the context they use.
struct HttpServer::Responder::State {
    std::shared_ptr<HttpServer::Impl> server;
    std::shared_ptr<Connection> connection;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::atomic<bool> used{false};
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;
    /// What the connection counts against: a slot under the limit (reading its request, waiting for its reply
    /// or writing it), the parked replies (a reply still being written, set aside to make room), or the
    /// refusals (a newcomer beyond the limit being told so).
    enum class Place { slot, parked, refusal };

    Connection(HttpServer::Impl& server, tcp::socket socket, Place place)
        : server_(server), socket_(std::move(socket)), deadline_(server.context), place_(place) {
        ++server_.open;
        ++count(place_);
    }
    ~Connection() { release(); }

    void start() {
        boost::system::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);
        armDeadline();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.maxHeaderBytes));
        parser_->body_limit(server_.options.maxBodyBytes);
        readPending_ = true;
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                    if (self->endedRefused(error)) return;
                                    self->onHeader(error);
                                });
    }

    /// Answers 503 and Retry-After without reading the request, then takes in what the client sends until it
    /// closes, so that a request arriving late does not reset the answer away: for a newcomer beyond the limit,
    /// and for a connection closed to make room before its request arrived.
    void refuse() {
        boost::system::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);
        if (place_ != Place::refusal) moveTo(Place::refusal);
        HttpResponse busy = errorResponse(503, "Service Unavailable");
        busy.retryAfterSeconds = 1;
        reply(std::move(busy));
    }

    // Sends the one reply and closes; later calls do nothing.
    void reply(HttpResponse response) {
        if (replied_ || !socket_.is_open()) return;
        replied_ = true;
        writing_ = true;
        boost::system::error_code error;
        socket_.native_non_blocking(true, error);
        if (error) return close();
        auto head = serializeResponseHead(response);
        if (response.sharedBody) outgoing_.emplace(std::move(head), std::move(response.sharedBody));
        else outgoing_.emplace(std::move(head), std::move(response.body));
        lastProgress_ = Clock::now();
        // A client that does not read its reply is dropped as one that does not send its request is.
        armDeadline();
        sendSome();
    }

    void close() {
        boost::system::error_code ignored;
        deadline_.cancel();
        socket_.close(ignored);
        release();
    }

    Place place() const { return place_; }
    /// Leaves its slot for the parked replies (Impl::park) or the refusals.
    void moveTo(Place place) {
        --count(place_);
        place_ = place;
        ++count(place_);
    }

    /// True until the whole request has arrived: such a connection may be dropped to make room.
    bool isReadingRequest() const { return !delivered_ && !replied_ && socket_.is_open(); }
    /// True while its client takes no more of its reply for now (the socket is full).
    bool isWaitingToWrite() const { return writing_ && blocked_ && socket_.is_open(); }
    /// When its client was last seen taking some of its reply (or the reply began).
    Clock::time_point lastProgress() const { return lastProgress_; }
    /// Bytes have arrived that may complete its request: a request on its way, not a stalled one. Bytes that
    /// carry its head on without ending it come from a client sending the head a little at a time, which a server
    /// slow to read finds waiting on every such connection.
    bool hasRequestArriving() const {
        boost::system::error_code ignored;
        const auto waiting = socket_.available(ignored);
        if (waiting == 0) return false;
        if (!parser_ || parser_->is_header_done()) return true;
        // The head's end may straddle what was read and what waits: the last bytes read go first.
        const auto read = buffer_.data();
        const auto kept = std::min<std::size_t>(read.size(), 3);
        std::string seen(kept + std::min(waiting, server_.options.maxHeaderBytes + 4), '\0');
        if (kept > 0) std::memcpy(seen.data(), static_cast<const char*>(read.data()) + read.size() - kept, kept);
        const auto peeked = ::recv(const_cast<tcp::socket&>(socket_).native_handle(), seen.data() + kept,
                                   seen.size() - kept, MSG_PEEK | MSG_DONTWAIT);
        if (peeked <= 0) return true;
        seen.resize(kept + static_cast<std::size_t>(peeked));
        return seen.find("\r\n\r\n") != std::string::npos || seen.find("\n\n") != std::string::npos;
    }

private:
    std::int64_t& count(Place place) {
        switch (place) {
        case Place::slot:
            return server_.inSlots;
        case Place::parked:
            return server_.parked;
        case Place::refusal:
            break;
        }
        return server_.refusing;
    }

    // Gives back its place and its share of the open count, once.
    void release() {
        if (std::exchange(released_, true)) return;
        --count(place_);
        --server_.open;
    }

    // Bytes of the reply the client's end has taken: those handed to the socket less those it still holds (not
    // sent yet, or not acknowledged). Where the socket cannot tell, those handed to it.
    std::size_t bytesTaken() {
        const std::size_t handed = outgoing_->bytesSent();
        int held = 0;
        if (::ioctl(socket_.native_handle(), SIOCOUTQ, &held) != 0 || held < 0) return handed;
        return handed - std::min(handed, static_cast<std::size_t>(held));
    }

    // Whether the client has taken more of its reply since the last look; if so, that is its latest progress.
    bool tookMore() {
        const std::size_t taken = bytesTaken();
        if (taken == takenAtLastLook_) return false;
        takenAtLastLook_ = taken;
        lastProgress_ = Clock::now();
        return true;
    }

    // As much as the socket takes, then again whenever it can take more. Every byte the client takes puts
    // the deadline off again: a client that reads a large reply slowly is not cut off.
    void sendSome() {
        if (!socket_.is_open()) return;
        const auto before = outgoing_->bytesSent();
        const auto progress = outgoing_->sendSome(socket_.native_handle());
        if (outgoing_->bytesSent() != before) {
            lastProgress_ = Clock::now();
            armDeadline();
        }
        switch (progress) {
        case SplicedReply::Progress::done:
            blocked_ = false;
            return finishReply();
        case SplicedReply::Progress::failed:
            writing_ = false;
            return close();
        case SplicedReply::Progress::wouldBlock:
            blocked_ = true;
            // The socket is full: what the client has taken by now is what the deadline compares with.
            takenAtLastLook_ = bytesTaken();
            socket_.async_wait(tcp::socket::wait_write,
                               [self = shared_from_this()](const boost::system::error_code& error) {
                                   if (error) return self->close();
                                   self->sendSome();
                               });
        }
    }

    void finishReply() {
        writing_ = false;
        boost::system::error_code ignored;
        if (place_ != Place::refusal) {
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
            return close();
        }
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        if (!readPending_) drain();
    }

    // A read of the request that ends after the connection was refused: what came is dropped.
    bool endedRefused(const boost::system::error_code& error) {
        readPending_ = false;
        if (place_ != Place::refusal) return false;
        if (error) {
            close();
        } else if (!writing_) {
            drain();
        }
        return true;
    }

    // Reads and drops what a refused client sends until it closes (or the deadline does).
    void drain() {
        socket_.async_read_some(asio::buffer(drained_),
                                [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                    if (error) return self->close();
                                    self->drain();
                                });
    }

    void armDeadline() {
        deadline_.expires_after(server_.options.requestDeadline);
        deadline_.async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
            if (error) return;
            const auto self = weak.lock();
            if (!self) return;
            // A full socket takes more only once a good part of it has drained (a third of a buffer of megabytes),
            // so a client reading slowly may leave nothing to write for longer than the deadline while it reads on.
            if (self->writing_ && self->tookMore()) return self->armDeadline();
            self->close();
        });
    }

    void onHeader(const boost::system::error_code& error) {
        if (error) {
            failRead(error);
            return;
        }
        const auto& head = parser_->get();
        if (head.find(http::field::origin) != head.end()) return reply(errorResponse(403, "Forbidden"));
        // Only one Host may be checked, so a second one is refused rather than ignored.
        if (head.count(http::field::host) > 1) return reply(errorResponse(400, "Bad Request"));
        if (const auto host = head.find(http::field::host); host != head.end()) {
            if (!server_.hosts.contains(lowercase(host->value()))) return reply(errorResponse(403, "Forbidden"));
        }
        if (parser_->chunked()) return reply(errorResponse(411, "Length Required"));
        const auto length = parser_->content_length();
        if (length && *length > server_.options.maxBodyBytes) return reply(errorResponse(413, "Payload Too Large"));
        // Bytes after a head without a length are a body sent without one, unless the method carries no body:
        // after a GET they are the next request of a client that pipelines, answered here by the close.
        if (!length && buffer_.size() > 0 && !carriesNoBody(head.method()))
            return reply(errorResponse(411, "Length Required"));
        if (parser_->is_done()) return deliver();
        readPending_ = true;
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                             if (self->endedRefused(error)) return;
                             if (error) return self->failRead(error);
                             self->deliver();
                         });
    }

    void failRead(const boost::system::error_code& error) {
        // Closed by the deadline or by the server going away: nothing to answer.
        if (error == asio::error::operation_aborted || !socket_.is_open()) return close();
        // The client closed before sending anything: nothing to answer either.
        if (error == http::error::end_of_stream) return close();
        if (error == http::error::body_limit) return reply(errorResponse(413, "Payload Too Large"));
        if (error == http::error::header_limit) return reply(errorResponse(431, "Request Header Fields Too Large"));
        reply(errorResponse(400, "Bad Request"));
    }

    void deliver() {
        deadline_.cancel();
        delivered_ = true;
        auto message = parser_->release();
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(message.body());
        parser_.reset();
        auto state = std::make_shared<HttpServer::Responder::State>();
        state->server = server_.shared_from_this();
        state->connection = shared_from_this();
        // Keeps the thread serving while the reply is being made elsewhere.
        state->work.emplace(server_.context.get_executor());
        try {
            server_.handler(std::move(request), HttpServer::Responder(std::move(state)));
        } catch (...) {
            reply(errorResponse(500, "Internal Server Error"));
        }
    }

public:
    // Lives here so that Responder's state can name the connection type.
    HttpServer::Impl& server_;

private:
    tcp::socket socket_;
    asio::steady_timer deadline_;
    boost::beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<SplicedReply> outgoing_;
    std::array<char, 4096> drained_{};
    Clock::time_point lastProgress_{};
    std::size_t takenAtLastLook_ = 0;
    Place place_;
    bool delivered_ = false;
    bool replied_ = false;
    bool writing_ = false;
    bool blocked_ = false;
    bool readPending_ = false;
    bool released_ = false;
};

void HttpServer::Responder::operator()(HttpResponse response) {
    if (!state_ || state_->used.exchange(true)) return;
    auto connection = state_->connection;
    asio::post(connection->server_.context,
               [connection, response = std::move(response)]() mutable { connection->reply(std::move(response)); });
    state_->work.reset();
}

HttpServer::Responder::~Responder() {
    if (!state_ || state_->used.exchange(true)) return;
    // Dropped unanswered: close the connection on the server's thread.
    auto connection = state_->connection;
    asio::post(connection->server_.context, [connection] { connection->close(); });
    state_->work.reset();
}

void HttpServer::Impl::acceptNext() {
    if (!acceptor || !acceptor->is_open()) return;
    acceptor->async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (error) {
            if (error == asio::error::operation_aborted || !acceptor || !acceptor->is_open()) return;
            acceptNext();
            return;
        }
        std::erase_if(connections, [](const auto& weak) { return weak.expired(); });
        if (inSlots >= options.maxConnections && !makeRoom()) {
            refuse(std::move(socket));
        } else {
            auto connection = std::make_shared<Connection>(*this, std::move(socket), Connection::Place::slot);
            connections.push_back(connection);
            connection->start();
        }
        acceptNext();
    });
}

// Connections are kept in the order they were accepted, so the first one found is the oldest. Room is made,
// so that clients holding slots without doing their part cannot keep a script out, by refusing the oldest
// connection still sending its request with nothing arrived that may end it (silent, or trickling its head:
// nothing of it has been carried out; it is answered 503 as a newcomer would be), or else by setting aside the oldest
// reply whose client takes no more of it for now (parked, it is still written). A connection whose request is being
// carried out, or has arrived, keeps its slot: then the newcomer is refused with 503.
bool HttpServer::Impl::makeRoom() {
    for (const auto& weak : connections) {
        auto connection = weak.lock();
        if (!connection || connection->place() != Connection::Place::slot) continue;
        if (connection->isReadingRequest() && !connection->hasRequestArriving()) {
            if (refusing < spareRoom()) connection->refuse();
            else connection->close();
            return true;
        }
    }
    for (const auto& weak : connections) {
        auto connection = weak.lock();
        if (connection && connection->place() == Connection::Place::slot && connection->isWaitingToWrite() &&
            park(*connection))
            return true;
    }
    return false;
}

// A reply is dropped only when its client has taken nothing of it for a while: the parked replies are bounded,
// and when they are full the one whose client took nothing for the longest makes way, if that is long enough.
// A client that reads takes its reply within moments, however busy the machine; one that never reads is let go.
bool HttpServer::Impl::park(Connection& writer) {
    if (parked >= spareRoom()) {
        std::shared_ptr<Connection> stalest;
        for (const auto& weak : connections) {
            auto connection = weak.lock();
            if (!connection || connection->place() != Connection::Place::parked || !connection->isWaitingToWrite())
                continue;
            if (!stalest || connection->lastProgress() < stalest->lastProgress()) stalest = connection;
        }
        if (!stalest || Connection::Clock::now() - stalest->lastProgress() < options.replyStallTime) return false;
        stalest->close();
    }
    writer.moveTo(Connection::Place::parked);
    return true;
}

void HttpServer::Impl::refuse(tcp::socket socket) {
    if (refusing >= spareRoom()) {
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
    }
    auto connection = std::make_shared<Connection>(*this, std::move(socket), Connection::Place::refusal);
    connections.push_back(connection);
    connection->refuse();
}

std::set<std::string> HttpServer::Impl::allowedHosts() const {
    const auto port = std::to_string(boundPort.load());
    const auto address = asio::ip::make_address(options.host == "localhost" ? "127.0.0.1" : options.host);
    const std::string literal = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    std::set<std::string> names{literal + ":" + port, "localhost:" + port};
    if (port == "80") {
        names.insert(literal);
        names.insert("localhost");
    }
    return names;
}

HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(handler))) {}

HttpServer::~HttpServer() {
    stop();
    // Every open connection goes with the thread; replies made later find no one to send to.
    impl_->work.reset();
    impl_->context.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->workGuard.reset();
    impl_->workContext.stop();
    if (impl_->workThread.joinable()) impl_->workThread.join();
    // The thread has ended: nothing else touches the connections now. Those still waiting for a reply are
    // closed here, so their clients are not left hanging.
    for (const auto& weak : impl_->connections)
        if (auto connection = weak.lock()) connection->close();
    impl_->connections.clear();
}

void HttpServer::start() {
    auto& impl = *impl_;
    if (impl.running.load()) return;
    if (impl.started.load()) throw std::logic_error("An HTTP server is started once; make a new one to listen again.");
    boost::system::error_code error;
    const auto address =
        asio::ip::make_address(impl.options.host == "localhost" ? "127.0.0.1" : impl.options.host, error);
    if (error)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "Not an IP address: " + impl.options.host);
    if (!address.is_loopback())
        throw std::system_error(std::make_error_code(std::errc::address_not_available),
                                "The remote-control server binds loopback addresses only, not " + impl.options.host);
    const tcp::endpoint endpoint(address, impl.options.port);

    // Opened and bound here, before the thread runs, so that a failure is thrown to the caller.
    tcp::acceptor acceptor(impl.context);
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw std::system_error(error.value(), std::system_category(),
                                "Cannot listen on " + impl.options.host + ":" + std::to_string(impl.options.port));
    impl.boundPort = acceptor.local_endpoint().port();
    impl.hosts = impl.allowedHosts();

    impl.acceptor.emplace(std::move(acceptor));
    impl.work.emplace(impl.context.get_executor());
    impl.acceptNext();
    impl.started = true;
    impl.running = true;
    // A failing job must not take the server down: each thread keeps serving.
    auto serve = [](asio::io_context& context) {
        for (;;) {
            try {
                context.run();
                return;
            } catch (...) {
            }
        }
    };
    impl.workGuard.emplace(impl.workContext.get_executor());
    impl.thread = std::thread([server = &impl, serve] {
        // Replies spliced into a connection whose client has gone raise SIGPIPE here (SplicedReply.h).
        blockBrokenPipeSignal();
        serve(server->context);
    });
    impl.workThread = std::thread([server = &impl, serve] { serve(server->workContext); });
}

void HttpServer::stop() {
    auto& impl = *impl_;
    if (!impl.running.exchange(false)) return;
    asio::post(impl.context, [impl = impl_.get()] {
        if (impl->acceptor) {
            boost::system::error_code ignored;
            impl->acceptor->close(ignored);
        }
    });
}

bool HttpServer::isRunning() const { return impl_->running.load(); }

std::uint16_t HttpServer::port() const { return impl_->boundPort.load(); }

std::int64_t HttpServer::openConnections() const { return impl_->open.load(); }

Platform::Core::Executor& HttpServer::executor() { return impl_->executor; }

}  // namespace Platform::Net
