// <utility> must precede the Asio headers with g++ 12 and coroutines.
#include <utility>

#include "Platform/Net/WebSocketClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Platform::Net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::chrono::seconds closeDeadline{1};

// The owner's side of one connection: its events, and whether they may still be delivered. Touched on the
// delivering executor only.
struct Listener {
    WebSocketClient::Events events;
    bool live = true;
};

// The outbound token bucket, shared by the client's successive connections (a reconnection does not
// refill it). Touched on the client's thread only.
struct Pacer {
    double tokens = 0.0;
    std::optional<std::chrono::steady_clock::time_point> refilled;
};

// One connection, living on the client's thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::io_context& context, Platform::Core::Executor& deliverOn, std::shared_ptr<Listener> listener,
               const WebSocketClientOptions& options, std::shared_ptr<Pacer> pacer)
        : deliverOn_(deliverOn),
          listener_(std::move(listener)),
          options_(options),
          resolver_(context),
          paceTimer_(context),
          pacer_(std::move(pacer)) {
        ws_.emplace(context);
    }

    void start(std::string host, std::uint16_t port, std::string path) {
        host_ = std::move(host);
        port_ = port;
        path_ = std::move(path);
        beast::get_lowest_layer(*ws_).expires_after(options_.connectTimeout);
        resolver_.async_resolve(
            host_, std::to_string(port_),
            [self = shared_from_this()](const beast::error_code& error, tcp::resolver::results_type results) {
                if (error) return self->fail(error);
                self->onResolved(results);
            });
    }

    void enqueue(std::uint64_t ticket, std::string bytes) {
        if (ended_) return;
        outbox_.emplace_back(ticket, std::move(bytes));
        if (open_) writeNext();
    }

    // Ends the connection at the owner's request: nothing more is reported.
    void shutdown() {
        if (ended_) return;
        ended_ = true;
        outbox_.clear();
        resolver_.cancel();
        paceTimer_.cancel();
        if (open_ && !writing_) {
            // A peer that never answers the close (or keeps sending instead) must not keep the connection,
            // and so the client's thread, alive: the close gets a second, then the stream is abandoned.
            auto deadline = std::make_shared<asio::steady_timer>(ws_->get_executor(), closeDeadline);
            deadline->async_wait([self = shared_from_this()](const beast::error_code& error) {
                if (!error) self->abandon();
            });
            ws_->async_close(websocket::close_code::normal,
                             [self = shared_from_this(), deadline](const beast::error_code&) {
                                 deadline->cancel();
                                 self->abort();
                             });
            return;
        }
        abort();
    }

    void abort() {
        if (!ws_) return;
        beast::error_code ignored;
        beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*ws_).close();
    }

private:
    // Closes the socket and destroys the stream. Closing alone is not always enough: when a message that
    // fails the connection (too large, malformed) arrives while our close frame is being written, the
    // stream's failing read waits for the writer's lock and its close waits for the reader's, neither
    // waiting on the socket, so neither ever completes and their pending work would keep the thread
    // running. Destroying the stream drops such operations without calling them (operations waiting on
    // the socket complete as aborted: they hold the stream's state only weakly).
    void abandon() {
        abort();
        ws_.reset();
    }

    void onResolved(const tcp::resolver::results_type& results) {
        if (ended_) return;
        beast::get_lowest_layer(*ws_).async_connect(
            results, [self = shared_from_this()](const beast::error_code& error, const tcp::endpoint&) {
                if (error) return self->fail(error);
                self->onConnected();
            });
    }

    void onConnected() {
        if (ended_) return abort();
        beast::get_lowest_layer(*ws_).expires_never();
        beast::error_code ignored;
        beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true), ignored);
        ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws_->read_message_max(options_.maxMessageBytes);
        ws_->auto_fragment(false);
        ws_->binary(true);
        ws_->async_handshake(host_ + ":" + std::to_string(port_), path_,
                             [self = shared_from_this()](const beast::error_code& error) {
                                 if (error) return self->fail(error);
                                 self->onOpened();
                             });
    }

    void onOpened() {
        if (ended_) return abort();
        open_ = true;
        deliver([](Listener& listener) {
            if (listener.events.opened) listener.events.opened();
        });
        readNext();
        writeNext();
    }

    void readNext() {
        ws_->async_read(buffer_, [self = shared_from_this()](const beast::error_code& error, std::size_t) {
            if (error) return self->fail(error);
            if (self->ended_) return;
            auto bytes = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->deliverMessage(std::move(bytes));
            self->readNext();
        });
    }

    void writeNext() {
        if (writing_ || waitingForToken_ || outbox_.empty() || ended_) return;
        if (!takeToken()) return;
        writing_ = true;
        ws_->async_write(asio::buffer(outbox_.front().second),
                         [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                             self->writing_ = false;
                             if (self->ended_) return;
                             if (error) return self->fail(error);
                             const std::uint64_t ticket = self->outbox_.front().first;
                             self->outbox_.pop_front();
                             self->deliver([ticket](Listener& listener) {
                                 if (listener.events.written) listener.events.written(ticket);
                             });
                             self->writeNext();
                         });
    }

    // True when pacing lets one more message go now; otherwise arms the timer that resumes writing once it
    // may.
    bool takeToken() {
        const double rate = options_.messagesPerSecond;
        if (!(rate > 0.0)) return true;
        Pacer& pacer = *pacer_;
        const auto now = std::chrono::steady_clock::now();
        pacer.tokens =
            pacer.refilled
                ? std::min(options_.messageBurst,
                           pacer.tokens + std::chrono::duration<double>(now - *pacer.refilled).count() * rate)
                : options_.messageBurst;
        pacer.refilled = now;
        if (pacer.tokens >= 1.0) {
            pacer.tokens -= 1.0;
            return true;
        }
        waitingForToken_ = true;
        paceTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>((1.0 - pacer.tokens) / rate)));
        paceTimer_.async_wait([self = shared_from_this()](const beast::error_code& error) {
            self->waitingForToken_ = false;
            if (!error) self->writeNext();
        });
        return false;
    }

    void fail(const beast::error_code& error) {
        if (ended_ || failed_) return;
        failed_ = true;
        ended_ = true;
        open_ = false;
        outbox_.clear();
        paceTimer_.cancel();
        abort();
        std::string reason = error == websocket::error::closed ? "The server closed the connection." : error.message();
        deliver([reason = std::move(reason)](Listener& listener) mutable {
            if (listener.events.closed) listener.events.closed(std::move(reason));
            listener.live = false;
        });
    }

    // Messages that arrive while the owner is busy go over in one job, so its work between two messages
    // (a coalesced repaint, say) runs once per batch instead of once per message.
    void deliverMessage(std::string bytes) {
        {
            std::lock_guard lock(inbox_->mutex);
            inbox_->messages.emplace_back(std::move(bytes), std::chrono::steady_clock::now());
            if (inbox_->drainPosted) return;
            inbox_->drainPosted = true;
        }
        deliver([inbox = inbox_](Listener& listener) {
            std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> batch;
            {
                std::lock_guard lock(inbox->mutex);
                batch.swap(inbox->messages);
                inbox->drainPosted = false;
            }
            for (auto& message : batch) {
                if (!listener.live || !listener.events.message) return;
                listener.events.message(std::move(message.first), message.second);
            }
        });
    }

    template <class Event>
    void deliver(Event event) {
        deliverOn_.post([listener = listener_, event = std::move(event)]() mutable {
            if (listener->live) event(*listener);
        });
    }

    Platform::Core::Executor& deliverOn_;
    std::shared_ptr<Listener> listener_;
    WebSocketClientOptions options_;
    tcp::resolver resolver_;
    // Reset only by `abandon`, on the client's thread.
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::pair<std::uint64_t, std::string>> outbox_;
    asio::steady_timer paceTimer_;
    std::shared_ptr<Pacer> pacer_;
    bool waitingForToken_ = false;
    struct Inbox {
        std::mutex mutex;
        std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> messages;
        bool drainPosted = false;
    };
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::string host_;
    std::uint16_t port_ = 0;
    std::string path_;
    bool open_ = false;
    bool writing_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

struct WebSocketClient::Impl {
    Impl(Platform::Core::Executor& deliverOn, WebSocketClientOptions options)
        : deliverOn(deliverOn),
          options(options),
          work(asio::make_work_guard(context)),
          thread([this] { context.run(); }) {}

    void endCurrent() {
        if (!current) return;
        listener->live = false;
        asio::post(context, [connection = std::move(current)] { connection->shutdown(); });
        current.reset();
        listener.reset();
    }

    Platform::Core::Executor& deliverOn;
    WebSocketClientOptions options;
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::thread thread;
    // Owner's side (the delivering executor's thread).
    std::shared_ptr<Connection> current;
    std::shared_ptr<Listener> listener;
    std::uint64_t nextTicket = 1;
    std::shared_ptr<Pacer> pacer = std::make_shared<Pacer>();
};

WebSocketClient::WebSocketClient(Platform::Core::Executor& deliverOn, WebSocketClientOptions options)
    : impl_(std::make_shared<Impl>(deliverOn, options)) {}

WebSocketClient::~WebSocketClient() {
    impl_->endCurrent();
    impl_->work.reset();
    // The shutdown above ends every pending operation within the close deadline, so the thread runs out of
    // work and returns.
    impl_->thread.join();
}

void WebSocketClient::connect(std::string host, std::uint16_t port, std::string path, Events events) {
    impl_->endCurrent();
    impl_->listener = std::make_shared<Listener>(Listener{std::move(events), true});
    impl_->current =
        std::make_shared<Connection>(impl_->context, impl_->deliverOn, impl_->listener, impl_->options, impl_->pacer);
    asio::post(impl_->context,
               [connection = impl_->current, host = std::move(host), port, path = std::move(path)]() mutable {
                   connection->start(std::move(host), port, std::move(path));
               });
}

std::optional<std::uint64_t> WebSocketClient::send(std::string bytes) {
    if (!hasConnection()) return std::nullopt;
    const std::uint64_t ticket = impl_->nextTicket++;
    asio::post(impl_->context, [connection = impl_->current, ticket, bytes = std::move(bytes)]() mutable {
        connection->enqueue(ticket, std::move(bytes));
    });
    return ticket;
}

void WebSocketClient::close() { impl_->endCurrent(); }

bool WebSocketClient::hasConnection() const { return impl_->current && impl_->listener && impl_->listener->live; }

}  // namespace Platform::Net
