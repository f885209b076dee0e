#pragma once
// SyncSession: one site's connection to a collaboration server. It numbers this site's operations, wraps
// each in an envelope and sends it as one binary WebSocket message; keeps what cannot go out yet; admits
// what peers send (see PeerGate) and hands each admitted envelope on; and owns the site's Lamport clock.
//
// Sending never loses an edit: an envelope waits in the outbound queue while the connection is not ready;
// when the connection becomes ready the whole queue goes out, in order, before anything newer. When a
// connection fails, the envelopes it had not written yet go back to the head of the queue, preceded by the
// ones it had written (a server that dies may not have passed them on; receivers drop duplicates by their
// sequence numbers), and the session reports `disconnected` with the reason. Nothing reconnects by itself:
// the next `connect` sends the queue.
//
// Outbound messages are paced below the peers' caps (`peerLimits`, taken to be alike on every site): a
// long queue goes out at 75 % of their rate after a quarter of their burst, so an honest site is not cut off.
//
// Received messages above `maxMessageBytes` close the connection. Messages that do not decode, or that the
// gate refuses, are dropped with a logged reason and change nothing; duplicates are dropped quietly. All of
// them count against the connection's pace, so a stream of them is cut off like a flood of operations.
// Accepted envelopes merge their sequence number and the clocks their operation carries into the clock and
// reach `onRemoteOperation`. Each
// connection is one link to the gate: when the gate cuts it off, `onLinkCutOff` takes back what the link's
// burst made, and the session closes the connection and reports `disconnected` with the reason (nothing
// reconnects by itself; a new connection is a new link).
//
// Main executor only: socket work runs on the WebSocket client's own thread and its results are posted back.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CollaborationKit/PeerGate.h"
#include "CollaborationKit/TimelineOperation.h"

namespace Platform::Net {
class WebSocketClient;
}

namespace CollaborationKit {

struct SyncSessionOptions {
    std::size_t maxMessageBytes = std::size_t{1} << 20;
    PeerLimits peerLimits;
    /// Written envelopes kept for resending after a failed connection.
    std::size_t resendWindow = 65'536;
};

class SyncSession {
public:
    struct ConnectionState {
        enum class Kind { disconnected, connecting, connected };
        Kind kind = Kind::disconnected;
        std::optional<std::string> error;  // why a connection ended, when it failed
    };

    explicit SyncSession(Uuid siteID, SyncSessionOptions options = {});
    ~SyncSession();
    SyncSession(const SyncSession&) = delete;
    SyncSession& operator=(const SyncSession&) = delete;

    const Uuid& siteID() const { return siteID_; }

    /// Called for every admitted envelope, on the main executor.
    std::function<void(const OperationEnvelope&)> onRemoteOperation;
    /// Called when the connection is cut off (see PeerGate), with the sites it spoke for and the tracks and
    /// clips of its burst to take back.
    std::function<void(const std::vector<Uuid>& sites, const std::vector<CRDTIdentifier>& revoked)> onLinkCutOff;
    /// Called for every state reported, on the main executor.
    std::function<void(const ConnectionState&)> onConnectionStateChanged;

    /// Starts a connection to ws://host:port/path, replacing any earlier one; reports `connecting` at once
    /// and `connected` or `disconnected` later.
    void connect(const std::string& host, std::uint16_t port, const std::string& path);
    /// Ends the connection; what it had not written yet goes back to the queue. Reports `disconnected`.
    void disconnect();
    /// Numbers the operation and writes it, or queues it while not connected.
    void send(TimelineOperation operation);

    std::uint64_t currentClock() const { return clock_.value(); }
    /// A new identifier of this site; nothing once the clock is exhausted.
    std::optional<CRDTIdentifier> nextIdentifier() { return clock_.tick(); }

    bool isConnected() const { return isConnected_; }
    /// Envelopes waiting for a connection.
    std::size_t pendingCount() const { return pending_.size(); }
    /// Envelopes handed to the connection and not yet written.
    std::size_t inFlightCount() const { return inFlight_.size(); }
    /// Messages dropped because they did not decode or were refused.
    std::uint64_t refusedCount() const { return refused_; }

    /// Handles the bytes of one received message (what the connection calls; public for tests and fuzzing).
    /// The peer's pace is judged by `arrived`, the time the message came off the network, so a main executor
    /// that was busy for a while and then handles a backlog at once does not take an honest peer for a flood.
    void handleReceivedData(std::string_view bytes, PeerGate::Clock::time_point arrived = PeerGate::Clock::now());

private:
    void report(ConnectionState state);
    void onOpened();
    void onWritten(std::uint64_t ticket);
    void onClosed(std::string reason);
    void requeueUnsent(bool includingWritten);
    void write(OperationEnvelope envelope);
    void logRefusal(const std::string& reason);
    void cutOffLink(const std::string& what, PeerGate::Decision decision);

    const Uuid siteID_;
    SyncSessionOptions options_;
    LamportClock clock_;
    PeerGate gate_;
    PeerGate::LinkID link_ = 0;  // the gate's name for the current connection
    std::unique_ptr<Platform::Net::WebSocketClient> client_;
    bool isConnected_ = false;
    std::uint64_t sequenceCounter_ = 0;
    std::deque<OperationEnvelope> pending_;
    std::deque<std::pair<std::uint64_t, OperationEnvelope>> inFlight_;
    std::deque<OperationEnvelope> written_;  // written on the current connection, oldest first
    std::uint64_t refused_ = 0;
};

}  // namespace CollaborationKit
