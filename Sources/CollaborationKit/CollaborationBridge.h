#pragma once
// CollaborationBridge: binds one timeline to one sync session. Local clip and track edits become
// operations sent through the session; operations other sites send are applied through the timeline's
// request methods, so each records its own undo step. Local ids and replicated identifiers are kept in one
// two-way table that only grows.
//
// What is sent: clip added (with its start), removed, moved (with its new start), resized (the new source
// in and out as a trim pair), track added (after the track before it) and removed. Splits, effects,
// markers, subtitle edits, track settings, speed values and undo/redo are not sent. Nothing of the
// timeline as it stood before `start` is sent; its items get identifiers only this site knows.
//
// Order: local events are handled synchronously as the timeline publishes them, so identifiers are taken
// and operations queued in event order (a fit-to-fill's add and its resize, a track added and filled at
// once). A received operation that names an identifier this site does not know yet is held until the
// operation that creates it arrives; held operations older than `holdLimit`, or beyond `maxHeld`, are
// dropped with a logged reason. Received times that cannot be combined exactly with the clip's own are
// refused. Envelopes from this site are ignored, and events the bridge's own applying causes are not sent.
//
// Main executor only.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "CollaborationKit/SyncSession.h"
#include "TimelineKit/TimelineModel.h"

namespace CollaborationKit {

class CollaborationBridge : public std::enable_shared_from_this<CollaborationBridge> {
public:
    using Clock = std::chrono::steady_clock;

    CollaborationBridge(std::shared_ptr<TimelineKit::TimelineModel> timeline, std::shared_ptr<SyncSession> session);
    CollaborationBridge(const CollaborationBridge&) = delete;
    CollaborationBridge& operator=(const CollaborationBridge&) = delete;

    /// Registers the existing video and audio tracks and their clips, subscribes to the timeline's events
    /// and installs the session's handler of received operations.
    void start();
    /// Ends the event subscription; operations the session still delivers are applied.
    void stop();

    void registerIDs(const Uuid& localID, const CRDTIdentifier& crdtID);
    std::optional<CRDTIdentifier> crdtID(const Uuid& localID) const;
    std::optional<Uuid> localID(const CRDTIdentifier& crdtID) const;

    /// Received operations waiting for an identifier they name.
    std::size_t heldCount() const { return held_.size(); }
    std::chrono::milliseconds holdLimit{30'000};
    std::size_t maxHeld = 10'000;

    /// Applies one received envelope (what the session's handler calls).
    void applyRemoteOperation(const OperationEnvelope& envelope);

private:
    struct Held {
        OperationEnvelope envelope;
        Clock::time_point arrived;
    };
    void registerExistingState();
    void handleLocalEvent(const TimelineKit::TimelineEvent& event);
    std::optional<CRDTIdentifier> freshIdentifier();
    std::optional<CRDTIdentifier> clipBefore(const Uuid& clipID, const Uuid& trackID) const;
    std::optional<CRDTIdentifier> trackBefore(const Uuid& trackID) const;
    bool knowsWhatItNeeds(const TimelineOperation& operation) const;
    void apply(const TimelineOperation& operation);
    void retryHeld();
    void dropExpiredHeld(Clock::time_point now);
    Rational endOfTrack(const Uuid& trackID) const;

    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<SyncSession> session_;
    std::optional<Platform::Core::ScopedConnection> subscription_;
    std::optional<Uuid> localSiteID_;
    std::unordered_map<Uuid, CRDTIdentifier> localToCRDT_;
    std::unordered_map<CRDTIdentifier, Uuid> crdtToLocal_;
    bool isApplyingRemote_ = false;
    std::unordered_set<Uuid> remoteAddedClipIDs_;
    std::deque<Held> held_;
};

}  // namespace CollaborationKit
