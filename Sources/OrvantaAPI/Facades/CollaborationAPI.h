#pragma once
// CollaborationAPI: the engine's facade over live collaboration. It starts and stops the one active
// session of the engine's timeline (a sync session talking to a collaboration server over WebSocket, and a
// bridge tying it to the timeline), and passes the lower-level session operations through for any session
// a caller holds. No operation fails: a connection that cannot be made shows only in the session's
// reported states.
//
// Starting a session while one is active stops the active one first, so one timeline never feeds two
// bridges. Main executor only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CollaborationKit/CollaborationBridge.h"
#include "CollaborationKit/SyncSession.h"

namespace OrvantaAPI {

class CollaborationAPI {
public:
    /// The path on the server at which sessions connect.
    static constexpr const char* syncPath = "/sync";

    explicit CollaborationAPI(std::shared_ptr<TimelineKit::TimelineModel> timeline);
    ~CollaborationAPI();
    CollaborationAPI(const CollaborationAPI&) = delete;
    CollaborationAPI& operator=(const CollaborationAPI&) = delete;

    /// A new session with a random site id; not kept, connected or bridged.
    std::shared_ptr<CollaborationKit::SyncSession> createSession() const;
    /// Makes a session and a bridge over the timeline, starts the bridge, then connects the session to
    /// ws://host:port/sync and keeps both as active. Null when the facade has no timeline.
    std::shared_ptr<CollaborationKit::SyncSession> startSession(const std::string& host, std::uint16_t port);
    /// Stops the bridge, disconnects the session and forgets both; nothing when idle.
    void stopSession();

    const std::shared_ptr<CollaborationKit::CollaborationBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<CollaborationKit::SyncSession>& activeSession() const { return activeSession_; }

    // Pass-throughs for any session.
    void connect(CollaborationKit::SyncSession& session, const std::string& host, std::uint16_t port) const;
    void disconnect(CollaborationKit::SyncSession& session) const;
    void send(CollaborationKit::TimelineOperation operation, CollaborationKit::SyncSession& session) const;
    std::optional<CollaborationKit::CRDTIdentifier> nextIdentifier(CollaborationKit::SyncSession& session) const;
    std::uint64_t currentClock(const CollaborationKit::SyncSession& session) const;

private:
    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<CollaborationKit::CollaborationBridge> bridge_;
    std::shared_ptr<CollaborationKit::SyncSession> activeSession_;
};

}  // namespace OrvantaAPI
