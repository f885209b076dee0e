#pragma once
// NetworkServer: the remote-control server for local scripts — an HTTP/1.1 listener with JSON bodies on a
// loopback address (Platform::Net::HttpServer does the sockets, the framing and the refusals at the door),
// and the route table in RemoteControlRoutes.cpp.
//
// The server knows nothing of the engine: it is given the command dispatcher and five callbacks
// (NetworkEngineCallbacks). Threads: requests arrive on the server's own thread, where bodies are parsed
// and checked; every read or change of a live model runs on the main executor (the routes hop there and
// back), and replies are written on the server's thread. The timeline and transport providers are called
// on the main executor only; the import, rebuild and effects handlers may be awaited from any executor and
// hop to the main executor themselves.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Net/HttpServer.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

class TimelineReplyFlights;

struct NetworkServerConfiguration {
    std::uint16_t port = 8080;
    std::string host = "127.0.0.1";  ///< a loopback address; anything else is refused by `start`
    std::int64_t maxConnections = 10;
    /// How long a connection may take to deliver its whole request before it is closed.
    std::chrono::milliseconds requestDeadline{5000};
};

/// What "/transport" reports: the playhead in seconds and whether playback runs.
struct NetworkTransportState {
    double currentTime = 0;
    bool isPlaying = false;
};

class NetworkServer {
public:
    /// An effect-stack edit asked for by "/effects".
    struct EffectsAction {
        struct Add {
            Platform::Core::Uuid clipID;
            std::string effectName;
        };
        struct SetParameter {
            Platform::Core::Uuid clipID;
            std::int64_t effectIndex = 0;
            std::string parameterName;
            double value = 0;
        };
        struct AddKeyframe {
            Platform::Core::Uuid clipID;
            std::int64_t effectIndex = 0;
            std::string parameterName;
            CoreMediaPlus::Rational time;
            double value = 0;
        };
        std::variant<Add, SetParameter, AddKeyframe> action;
    };
    /// The reply of the effects handler: keys to Booleans or texts.
    using EffectsReply = std::map<std::string, std::variant<bool, std::string>>;
    /// What the effects handler answers: its reply, or the error of the effect command the engine refused (a
    /// check of the action before any command may still throw).
    using EffectsOutcome = std::variant<EffectsReply, CommandBus::CommandError>;
    /// One imported file as "/import" reports it: "id", "name", "url".
    using ImportReply = std::vector<std::map<std::string, std::string>>;

    /// The callbacks into the engine. The two providers are required; a missing handler makes its route
    /// answer 501. Handlers report failure by throwing (the route answers 422 with the error's text).
    struct Callbacks {
        std::function<std::shared_ptr<TimelineKit::TimelineModel>()> timelineProvider;
        std::function<NetworkTransportState()> transportStateProvider;
        std::function<Platform::Core::Task<ImportReply>(std::vector<std::filesystem::path>)> importHandler;
        /// Throws when nothing could be built or the build failed.
        std::function<Platform::Core::Task<>()> rebuildHandler;
        std::function<Platform::Core::Task<EffectsOutcome>(EffectsAction)> effectsHandler;
        /// The user's one undo history ("/script" undo and redo): whether a step was undone or redone, there
        /// was nothing to step, or why it failed.
        std::function<Platform::Core::Task<CommandBus::HistoryStepResult>()> undoHandler;
        std::function<Platform::Core::Task<CommandBus::HistoryStepResult>()> redoHandler;
        /// Whether every command can be carried out yet (the engine registers its handlers after it is
        /// made); callable from any thread. Until it says so "/health" answers 503 {"status":"starting"} and
        /// the routes that run commands wait on the main executor. Absent: ready at once.
        std::function<bool()> isReady;
    };

    /// `dispatcher` must outlive the server's requests; `alive` is read on the main executor before a
    /// route touches the dispatcher or a callback, and cleared by the owner when they go away.
    NetworkServer(NetworkServerConfiguration configuration, CommandBus::CommandDispatcher& dispatcher,
                  Callbacks callbacks, std::shared_ptr<bool> alive);
    ~NetworkServer();
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;

    /// Binds and listens; does nothing when already listening. Throws std::system_error when the address
    /// is not loopback, cannot be bound or is in use.
    void start();
    /// Closes the listener; requests in progress still get their replies.
    void stop();
    bool isRunning() const;
    /// The port listened on (the chosen one when the configuration asked for 0).
    std::uint16_t port() const;
    const NetworkServerConfiguration& configuration() const { return configuration_; }
    /// Connections accepted and not yet closed.
    std::int64_t openConnections() const;

    /// What the routes share; lives as long as any request in progress.
    struct RouteContext {
        CommandBus::CommandDispatcher* dispatcher = nullptr;
        Callbacks callbacks;
        std::shared_ptr<bool> alive;
        Platform::Core::Executor* serverExecutor = nullptr;  ///< the server's work thread (HttpServer::executor)
        /// The GET "/timeline" text in flight (main executor only).
        std::shared_ptr<TimelineReplyFlights> timelineReplies;
    };

private:
    NetworkServerConfiguration configuration_;
    std::shared_ptr<RouteContext> context_;
    std::unique_ptr<Platform::Net::HttpServer> http_;
};

/// The reply to one parsed request (RemoteControlRoutes.cpp). Never throws: every failure is a reply.
Platform::Core::Task<Platform::Net::HttpResponse> routeRequest(
    std::shared_ptr<const NetworkServer::RouteContext> context, Platform::Net::HttpRequest request);

}  // namespace OrvantaAPI
