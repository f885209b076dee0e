/*
 * Ties the timeline to one live session at a time: startSession pairs a new session with a bridge,
 * and stopSession takes both down. The two members are set and cleared together, so they are
 * either both present or both null between calls. The remaining methods work on whichever session
 * the caller passes in and leave that pair alone.
 */
#include "OrvantaAPI/Facades/CollaborationAPI.h"

namespace OrvantaAPI {

using CollaborationKit::SyncSession;

CollaborationAPI::CollaborationAPI(std::shared_ptr<TimelineKit::TimelineModel> timeline)
    : timeline_(std::move(timeline)) {}

CollaborationAPI::~CollaborationAPI() { stopSession(); }

std::shared_ptr<SyncSession> CollaborationAPI::createSession() const {
    return std::make_shared<SyncSession>(CollaborationKit::Uuid::random());
}

std::shared_ptr<SyncSession> CollaborationAPI::startSession(const std::string& host, std::uint16_t port) {
    if (!timeline_) return nullptr;
    stopSession();
    auto session = createSession();
    auto bridge = std::make_shared<CollaborationKit::CollaborationBridge>(timeline_, session);
    // The bridge is started before the connection is requested, so it is already running when the
    // session begins to connect.
    bridge->start();
    connect(*session, host, port);
    activeSession_ = session;
    bridge_ = std::move(bridge);
    return session;
}

void CollaborationAPI::stopSession() {
    // Teardown runs in the reverse order of the start: the bridge stops while its session is still
    // there, then the session disconnects. A caller's own pointer to the session stays valid.
    if (bridge_) bridge_->stop();
    if (activeSession_) activeSession_->disconnect();
    bridge_.reset();
    activeSession_.reset();
}

void CollaborationAPI::connect(SyncSession& session, const std::string& host, std::uint16_t port) const {
    session.connect(host, port, syncPath);
}

void CollaborationAPI::disconnect(SyncSession& session) const { session.disconnect(); }

void CollaborationAPI::send(CollaborationKit::TimelineOperation operation, SyncSession& session) const {
    session.send(std::move(operation));
}

std::optional<CollaborationKit::CRDTIdentifier> CollaborationAPI::nextIdentifier(SyncSession& session) const {
    return session.nextIdentifier();
}

std::uint64_t CollaborationAPI::currentClock(const SyncSession& session) const { return session.currentClock(); }

}  // namespace OrvantaAPI
