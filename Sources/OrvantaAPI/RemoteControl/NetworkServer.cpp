/*
 * Connects the HTTP listener to the route table. For each request the listener calls a handler
 * that starts a detached coroutine, which awaits the route's response and passes it to the
 * responder. The coroutine shares ownership of the route context, so a request in progress can
 * finish with it even after the server object has gone.
 */
#include "OrvantaAPI/RemoteControl/NetworkServer.h"

#include <coroutine>
#include <exception>

#include "OrvantaAPI/RemoteControl/TimelineReplyFlight.h"

namespace OrvantaAPI {

namespace {

// A request in progress: starts at once on the server's thread and frees itself when the reply is handed
// over. Nothing escapes it: the route never throws, and a failure of its own is answered with 500.
struct RequestRun {
    struct promise_type {
        RequestRun get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Reached only by an exception from outside the try block of `handleRequest`, such as one
        // thrown by the responder; it ends the process.
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

// Parameters are taken by value because the caller returns at the first suspension, while the
// frame still needs them.
RequestRun handleRequest(std::shared_ptr<const NetworkServer::RouteContext> context, Platform::Net::HttpRequest request,
                         Platform::Net::HttpServer::Responder responder) {
    Platform::Net::HttpResponse response;
    try {
        response = co_await routeRequest(std::move(context), std::move(request));
    } catch (...) {
        response = {500, "{\"error\":\"Internal error\"}", "application/json"};
    }
    responder(std::move(response));
}

}  // namespace

NetworkServer::NetworkServer(NetworkServerConfiguration configuration, CommandBus::CommandDispatcher& dispatcher,
                             Callbacks callbacks, std::shared_ptr<bool> alive)
    : configuration_(std::move(configuration)), context_(std::make_shared<RouteContext>()) {
    context_->dispatcher = &dispatcher;
    context_->callbacks = std::move(callbacks);
    context_->alive = std::move(alive);
    context_->timelineReplies = std::make_shared<TimelineReplyFlights>();
    Platform::Net::HttpServerOptions options;
    options.host = configuration_.host;
    options.port = configuration_.port;
    options.maxConnections = configuration_.maxConnections;
    options.requestDeadline = configuration_.requestDeadline;
    // The handler captures its own pointer to the context, so the context has to exist before the
    // listener is made.
    http_ = std::make_unique<Platform::Net::HttpServer>(
        options, [context = std::shared_ptr<const RouteContext>(context_)](
                     Platform::Net::HttpRequest request, Platform::Net::HttpServer::Responder responder) {
            handleRequest(context, std::move(request), std::move(responder));
        });
    // The executor belongs to the listener, so it can be filled in only now; this still precedes
    // `start`, and with it the first request.
    context_->serverExecutor = &http_->executor();
}

// Members are destroyed in reverse order of declaration, so the listener goes before this object's
// hold on the context.
NetworkServer::~NetworkServer() = default;

void NetworkServer::start() { http_->start(); }

void NetworkServer::stop() { http_->stop(); }

bool NetworkServer::isRunning() const { return http_->isRunning(); }

std::uint16_t NetworkServer::port() const { return http_->port(); }

std::int64_t NetworkServer::openConnections() const { return http_->openConnections(); }

}  // namespace OrvantaAPI
