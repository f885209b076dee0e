#pragma once
// CollaborationBridge: binds one timeline to one sync session. Local clip and track edits become
// operations sent through the session; operations other sites send are applied through the timeline's
// request methods, so each records its own undo step. Local ids and replicated identifiers are kept in one
// two-way table that only grows.
//
// What is sent: clip added (with its start and speed), removed, moved (with its new start), resized (a
// changed speed as the property "speed", then the new source in and out as a trim pair), track added
// (after the track before it) and removed. Splits, effects, markers, subtitle edits, track settings, speed
// ramps and undo/redo are not sent. Nothing of the timeline as it stood before `start` is sent; its items
// get identifiers only this site knows.
//
// Track order: each kind's tracks made since `start` form a replicated growable array; a track is sent
// after the nearest such track before it, and a received one goes where that array puts it, so two sites
// that insert tracks at once (at the front or anywhere) end with the same order.
//
// Order: local events are handled synchronously as the timeline publishes them, so identifiers are taken
// and operations queued in event order (a fit-to-fill's add and its resize, a track added and filled at
// once). A received operation that names an identifier this site does not know yet is held until the
// operation that creates it arrives; held operations older than `holdLimit`, or beyond `maxHeld`, are
// dropped with a logged reason. Received times that cannot be combined exactly with the clip's own are
// refused. Envelopes from this site are ignored, and events the bridge's own applying causes are not sent.
//
// Concurrent changes of one clip: a clip's source in, source out and speed each keep the timestamp of the
// change that set them last (sent from here or applied), and a received trim or speed change older than it is
// not applied, so two sites that trim one clip at once both end with the later change (last writer wins, by
// the identifier order), whatever order the changes arrive in.
//
// Main executor only.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "CollaborationKit/RGASequence.h"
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
    /// Forgets what the sites of a cut-off link still have waiting and removes the tracks and clips named,
    /// newest first. The removals are this site's own: they are not sent.
    void takeBack(const std::vector<Uuid>& sites, const std::vector<CRDTIdentifier>& created);

private:
    struct Held {
        OperationEnvelope envelope;
        Clock::time_point arrived;
    };
    void registerExistingState();
    void handleLocalEvent(const TimelineKit::TimelineEvent& event);
    std::optional<CRDTIdentifier> freshIdentifier();
    std::optional<CRDTIdentifier> clipBefore(const Uuid& clipID, const Uuid& trackID) const;
    using TrackOrder = RGASequence<std::monostate>;
    TrackOrder* trackOrder(CoreMediaPlus::TrackType type);
    std::vector<Uuid> trackIDsOf(CoreMediaPlus::TrackType type) const;
    std::optional<CRDTIdentifier> sharedTrackBefore(const Uuid& trackID, CoreMediaPlus::TrackType type);
    std::int64_t placeOfSharedTrack(const CRDTIdentifier& id, CoreMediaPlus::TrackType type);
    void forgetSharedTrack(const CRDTIdentifier& id);
    bool knowsWhatItNeeds(const TimelineOperation& operation) const;
    void apply(const TimelineOperation& operation);
    void retryHeld();
    void dropExpiredHeld(Clock::time_point now);
    Rational endOfTrack(const Uuid& trackID) const;
    void applySpeed(const Uuid& clipID, double speed);

    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<SyncSession> session_;
    std::optional<Platform::Core::ScopedConnection> subscription_;
    std::optional<Uuid> localSiteID_;
    std::unordered_map<Uuid, CRDTIdentifier> localToCRDT_;
    std::unordered_map<CRDTIdentifier, Uuid> crdtToLocal_;
    bool isApplyingRemote_ = false;
    std::unordered_set<Uuid> remoteAddedClipIDs_;
    std::unordered_map<Uuid, double> sharedSpeeds_;  // each clip's speed as the other sites know it
    // The timestamps of the changes that last set each clip's source in, source out and speed.
    struct ChangeStamps {
        std::optional<CRDTIdentifier> sourceIn, sourceOut, speed;
    };
    std::unordered_map<Uuid, ChangeStamps> stamps_;
    /// Whether a received change stamped `timestamp` is later than the one that set `slot`; if so it is recorded.
    static bool takesOver(std::optional<CRDTIdentifier>& slot, const CRDTIdentifier& timestamp);
    std::deque<Held> held_;
    // The order of the video and of the audio tracks made since `start` (on any site). Tracks that existed
    // before are this site's own and take no part: a received track goes right after the nearest shared
    // track the order puts before it.
    TrackOrder videoTrackOrder_;
    TrackOrder audioTrackOrder_;
};

}  // namespace CollaborationKit
