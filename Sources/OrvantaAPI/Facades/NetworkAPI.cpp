#include "OrvantaAPI/Facades/NetworkAPI.h"

namespace OrvantaAPI {

NetworkAPI::NetworkAPI(CommandBus::CommandDispatcher& dispatcher, NetworkServer::Callbacks callbacks)
    : dispatcher_(dispatcher), callbacks_(std::move(callbacks)), alive_(std::make_shared<bool>(true)) {}

NetworkAPI::~NetworkAPI() {
    // Routes still in progress check this on the main executor before they touch the engine.
    *alive_ = false;
    server_.reset();
}

void NetworkAPI::start(const NetworkServerConfiguration& configuration) {
    server_.reset();
    auto server = std::make_unique<NetworkServer>(configuration, dispatcher_, callbacks_, alive_);
    server->start();
    server_ = std::move(server);
}

void NetworkAPI::stop() {
    if (server_) server_->stop();
}

bool NetworkAPI::isRunning() const { return server_ && server_->isRunning(); }

}  // namespace OrvantaAPI
