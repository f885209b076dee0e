#pragma once
// NetworkAPI: the engine's remote-control facade. It holds the command dispatcher and the engine callbacks
// and starts and stops the one NetworkServer; the main window starts it (port 8080, 127.0.0.1, at most 10
// connections) each time it is shown.
//
// `start` stops a server it holds first, so at most one listener is open at a time; a server that fails
// to start is not kept. `stop` closes the listener: requests in progress still get their replies, and the
// stopped server is released at the next `start` or with the facade. Releasing the facade (the engine does
// it first when it goes away) closes everything, and routes still in progress answer without touching the
// engine.
//
// Main executor only.
#include <memory>

#include "OrvantaAPI/RemoteControl/NetworkServer.h"

namespace OrvantaAPI {

class NetworkAPI {
public:
    NetworkAPI(CommandBus::CommandDispatcher& dispatcher, NetworkServer::Callbacks callbacks);
    ~NetworkAPI();
    NetworkAPI(const NetworkAPI&) = delete;
    NetworkAPI& operator=(const NetworkAPI&) = delete;

    /// Starts a new server with `configuration`. Throws std::system_error when it cannot listen (not a
    /// loopback address, port in use); no server is kept then.
    void start(const NetworkServerConfiguration& configuration);
    void stop();
    bool isRunning() const;
    /// The held server (running or stopped), or null.
    const NetworkServer* server() const { return server_.get(); }

private:
    CommandBus::CommandDispatcher& dispatcher_;
    NetworkServer::Callbacks callbacks_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<NetworkServer> server_;
};

}  // namespace OrvantaAPI
