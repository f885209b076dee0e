#include "CollaborationKit/SyncSession.h"

#include <algorithm>
#include <limits>

#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Net/WebSocketClient.h"

namespace CollaborationKit {

namespace {

constexpr std::string_view sessionLogPrefix = "[Collaboration] ";

}  // namespace

SyncSession::SyncSession(Uuid siteID, SyncSessionOptions options)
    : siteID_(siteID), options_(options), clock_(siteID, 0), gate_(options.peerLimits) {}

SyncSession::~SyncSession() = default;

void SyncSession::connect(const std::string& host, std::uint16_t port, const std::string& path) {
    if (!client_) {
        Platform::Net::WebSocketClientOptions clientOptions;
        clientOptions.maxMessageBytes = options_.maxMessageBytes;
        // Peers cut off a site that outruns their caps, so an honest site with a long queue (a big paste, edits
        // made offline) paces itself well below them (three quarters of their rate, a quarter of their burst),
        // leaving room for messages that the network or the relay delays and then delivers at once.
        clientOptions.messagesPerSecond = options_.peerLimits.operationsPerSecond * 0.75;
        clientOptions.messageBurst = std::max(1.0, options_.peerLimits.operationBurst / 4);
        client_ = std::make_unique<Platform::Net::WebSocketClient>(Platform::Core::mainExecutor(), clientOptions);
    }
    if (client_->hasConnection()) {
        client_->close();
        isConnected_ = false;
        requeueUnsent(false);
    }
    gate_.endLink(link_++);
    // The client drops the events of a connection once it has been closed or replaced, so `this` is only
    // reached while the client (which this session owns) still exists.
    Platform::Net::WebSocketClient::Events events;
    events.opened = [this] { onOpened(); };
    events.message = [this](std::string bytes, std::chrono::steady_clock::time_point arrived) {
        handleReceivedData(bytes, arrived);
    };
    events.written = [this](std::uint64_t ticket) { onWritten(ticket); };
    events.closed = [this](std::string reason) { onClosed(std::move(reason)); };
    client_->connect(host, port, path, std::move(events));
    report({ConnectionState::Kind::connecting, std::nullopt});
}

void SyncSession::disconnect() {
    if (client_) client_->close();
    isConnected_ = false;
    requeueUnsent(false);
    report({ConnectionState::Kind::disconnected, std::nullopt});
}

void SyncSession::send(TimelineOperation operation) {
    if (sequenceCounter_ == std::numeric_limits<std::uint64_t>::max()) {
        logRefusal("this site has no sequence number left to send with");
        return;
    }
    OperationEnvelope envelope{siteID_, ++sequenceCounter_, std::move(operation)};
    if (isConnected_ && pending_.empty()) write(std::move(envelope));
    else pending_.push_back(std::move(envelope));
}

void SyncSession::write(OperationEnvelope envelope) {
    std::string bytes;
    try {
        bytes = encodeEnvelope(envelope);
    } catch (const Json::EncodeError& error) {
        // Our own timeline holds no non-finite values; should one appear, it can never be sent.
        Platform::Core::Log::line(sessionLogPrefix,
                                  std::string("Dropped an operation that cannot be written: ") + error.what());
        return;
    }
    const auto ticket = client_ ? client_->send(std::move(bytes)) : std::nullopt;
    if (!ticket) {
        pending_.push_back(std::move(envelope));
        return;
    }
    inFlight_.emplace_back(*ticket, std::move(envelope));
}

void SyncSession::onOpened() {
    isConnected_ = true;
    report({ConnectionState::Kind::connected, std::nullopt});
    written_.clear();
    auto queued = std::move(pending_);
    pending_.clear();
    for (auto& envelope : queued) write(std::move(envelope));
}

void SyncSession::onWritten(std::uint64_t ticket) {
    while (!inFlight_.empty() && inFlight_.front().first <= ticket) {
        written_.push_back(std::move(inFlight_.front().second));
        inFlight_.pop_front();
    }
    while (written_.size() > options_.resendWindow) written_.pop_front();
}

void SyncSession::onClosed(std::string reason) {
    isConnected_ = false;
    requeueUnsent(true);
    Platform::Core::Log::line(sessionLogPrefix, "Disconnected: " + reason);
    report({ConnectionState::Kind::disconnected, std::move(reason)});
}

// Puts the envelopes the connection had not written (and, after a failure, those it had) back at the head
// of the queue, oldest first.
void SyncSession::requeueUnsent(bool includingWritten) {
    std::deque<OperationEnvelope> head;
    if (includingWritten)
        for (auto& envelope : written_) head.push_back(std::move(envelope));
    written_.clear();
    for (auto& [ticket, envelope] : inFlight_) head.push_back(std::move(envelope));
    inFlight_.clear();
    for (auto& envelope : pending_) head.push_back(std::move(envelope));
    pending_ = std::move(head);
}

void SyncSession::handleReceivedData(std::string_view bytes, PeerGate::Clock::time_point arrived) {
    OperationEnvelope envelope;
    try {
        envelope = decodeEnvelope(bytes);
    } catch (const Json::DecodeError& error) {
        if (auto charge = gate_.chargeUnadmitted(link_, bytes.size(), arrived); charge.cutsOff)
            return cutOffLink("an unreadable message", std::move(charge));
        logRefusal(std::string("unreadable message: ") + error.what());
        return;
    }
    const auto what = [&envelope] {
        return std::string(caseName(envelope.operation)) + " from " + envelope.senderID.string();
    };
    auto decision = gate_.admit(link_, envelope, clock_.value(), arrived, bytes.size());
    if (decision.cutsOff) return cutOffLink(what(), std::move(decision));
    if (decision.verdict != PeerGate::Verdict::accept) {
        if (auto charge = gate_.chargeUnadmitted(link_, bytes.size(), arrived); charge.cutsOff)
            return cutOffLink(what(), std::move(charge));
        if (decision.verdict == PeerGate::Verdict::refuse) logRefusal(what() + ": " + decision.reason);
        return;
    }
    // The clocks the operation carries are merged too: a change made here after this one then carries a later
    // timestamp, so every site ranks it after this one (the bridge's last writer wins).
    clock_.merge(std::max(envelope.sequenceNumber, highestClock(envelope.operation)));
    if (onRemoteOperation) onRemoteOperation(envelope);
}

// Takes back what the link's burst made, then ends the connection: a cut-off link is never heard again.
void SyncSession::cutOffLink(const std::string& what, PeerGate::Decision decision) {
    Platform::Core::Log::line(sessionLogPrefix, "Cut off the connection at " + what + ": " + decision.reason +
                                                    "; taking back the " + std::to_string(decision.revoked.size()) +
                                                    " tracks and clips of its burst.");
    logRefusal(what + ": " + decision.reason);
    if (onLinkCutOff) onLinkCutOff(decision.sites, decision.revoked);
    if (client_) client_->close();
    isConnected_ = false;
    requeueUnsent(false);
    report({ConnectionState::Kind::disconnected, "cut off: " + decision.reason});
}

void SyncSession::logRefusal(const std::string& reason) {
    ++refused_;
    // A hostile peer must not flood the log: the first refusals, then one in a thousand.
    if (refused_ <= 20 || refused_ % 1000 == 0)
        Platform::Core::Log::line(sessionLogPrefix,
                                  "Refused " + reason + " (" + std::to_string(refused_) + " refused so far)");
}

void SyncSession::report(ConnectionState state) {
    if (onConnectionStateChanged) onConnectionStateChanged(state);
}

}  // namespace CollaborationKit
