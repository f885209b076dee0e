// <utility> must precede the Asio headers with g++ 12 and coroutines.
#include <utility>

#include "Support/WebSocketRelay.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <list>
#include <optional>
#include <thread>

namespace TestSupport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

class RelaySession;

struct WebSocketRelay::Impl {
    // Declared first so that it is destroyed last: the work guard, the acceptor and the sessions'
    // sockets all refer to it.
    asio::io_context context;
    // Keeps run() from returning while nothing is pending; the destructor resets it to let the
    // thread finish.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(context)};
    tcp::acceptor acceptor{context};
    // Weak, so the list does not keep a session alive. forward() drops the expired entries as it
    // meets them.
    std::list<std::weak_ptr<RelaySession>> sessions;  // the relay's thread only
    std::atomic<std::size_t> open{0};
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> read{0};
    std::uint16_t port = 0;
    std::thread thread;

    void acceptNext();
    void forward(const RelaySession* from, const std::shared_ptr<const std::string>& message);
};

// One client's connection. Each pending handler holds a shared pointer to the session, so it lives
// while an operation is outstanding and is destroyed once its last handler has returned without
// starting another.
class RelaySession : public std::enable_shared_from_this<RelaySession> {
public:
    RelaySession(WebSocketRelay::Impl& relay, tcp::socket socket) : relay_(relay), ws_(std::move(socket)) {}
    ~RelaySession() {
        // Only a session that was counted after its handshake is taken off the count again.
        if (accepted_) --relay_.open;
    }

    void start() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
        // Accepts messages of up to 128 MiB (128 * 1048576 bytes).
        ws_.read_message_max(std::size_t{128} << 20);
        ws_.binary(true);
        ws_.async_accept([self = shared_from_this()](const beast::error_code& error) {
            if (error) return;
            self->accepted_ = true;
            ++self->relay_.open;
            // Listed before the accepted count grows: whoever sees the new count can rely on this
            // client being a target of forward().
            self->relay_.sessions.push_back(self);
            ++self->relay_.accepted;
            self->readNext();
        });
    }

    void send(std::shared_ptr<const std::string> message) {
        outbox_.push_back(std::move(message));
        // A stream allows one write at a time. A size of 1 means the queue was empty and nothing
        // is in flight; otherwise the running write's handler goes on to this message.
        if (outbox_.size() == 1) writeNext();
    }

    void close() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void readNext() {
        ws_.async_read(buffer_, [self = shared_from_this()](const beast::error_code& error, std::size_t) {
            if (error) return self->close();
            ++self->relay_.read;
            // One immutable copy is shared by the outboxes of all receivers.
            auto message = std::make_shared<const std::string>(beast::buffers_to_string(self->buffer_.data()));
            self->buffer_.consume(self->buffer_.size());
            self->relay_.forward(self.get(), message);
            // The next read starts only after this message is queued everywhere, which keeps each
            // sender's messages in order.
            self->readNext();
        });
    }

    void writeNext() {
        ws_.async_write(asio::buffer(*outbox_.front()),
                        [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                            if (error) return self->close();
                            // Popped only now, because the write used the string's memory until it
                            // completed.
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) self->writeNext();
                        });
    }

    WebSocketRelay::Impl& relay_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> outbox_;
    bool accepted_ = false;
};

void WebSocketRelay::Impl::acceptNext() {
    acceptor.async_accept([this](const beast::error_code& error, tcp::socket socket) {
        // An error, such as the acceptor being closed, ends the accept loop.
        if (error) return;
        std::make_shared<RelaySession>(*this, std::move(socket))->start();
        acceptNext();
    });
}

void WebSocketRelay::Impl::forward(const RelaySession* from, const std::shared_ptr<const std::string>& message) {
    for (auto it = sessions.begin(); it != sessions.end();) {
        auto session = it->lock();
        if (!session) {
            it = sessions.erase(it);
            continue;
        }
        if (session.get() != from) session->send(message);
        ++it;
    }
}

WebSocketRelay::WebSocketRelay() : impl_(std::make_shared<Impl>()) {
    // Port 0 lets the system pick a free port, which is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    // The first accept is queued before the thread starts, so run() has it from the beginning.
    impl_->acceptNext();
    impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
}

WebSocketRelay::~WebSocketRelay() {
    // Posted rather than called here, because the sessions and their sockets belong to the relay's
    // thread. Closing the sockets makes the pending operations fail, and their handlers then let
    // go of the sessions.
    asio::post(impl_->context, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        for (auto& weak : impl->sessions)
            if (auto session = weak.lock()) session->close();
        impl->sessions.clear();
    });
    // With the guard still held, run() would keep waiting for work and the join would never
    // return.
    impl_->work.reset();
    // The thread uses a raw pointer to Impl, so it must be finished before impl_ is released.
    impl_->thread.join();
}

std::uint16_t WebSocketRelay::port() const { return impl_->port; }
std::size_t WebSocketRelay::openConnections() const { return impl_->open; }
std::uint64_t WebSocketRelay::messagesRead() const { return impl_->read; }
std::uint64_t WebSocketRelay::connectionsAccepted() const { return impl_->accepted; }

}  // namespace TestSupport
