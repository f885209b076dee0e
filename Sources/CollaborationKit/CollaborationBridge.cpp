/*
 * Translates in two directions between timeline events and replicated operations, with a two-way
 * identifier table in the middle. Going out, an event reaches handleLocalEvent, which takes
 * identifiers, records what was shared and sends. Coming in, an envelope passes
 * applyRemoteOperation, which either parks it in the held queue or hands it to apply, and each
 * applied one triggers retryHeld. While apply or takeBack changes the timeline, isApplyingRemote_
 * silences the event subscription, so received changes are not echoed back. The per-clip stamps
 * and shared speeds are written by both directions and must stay in step with what was sent or
 * applied. Call start before any of this is expected to run.
 */
#include "CollaborationKit/CollaborationBridge.h"

#include <algorithm>
#include <cmath>

#include "CoreMediaPlus/Overloaded.h"
#include "Platform/Core/Log.h"
#include "TimelineKit/SpeedChangeEdit.h"

namespace CollaborationKit {

using CoreMediaPlus::TrackType;
using CoreMediaPlus::TrimEdge;
using TimelineKit::TimelineEvent;

namespace {

constexpr std::string_view logPrefix = "[Collaboration] ";

TrackKind kindOf(TrackType type) {
    switch (type) {
    case TrackType::video:
        return TrackKind::video;
    case TrackType::audio:
        return TrackKind::audio;
    case TrackType::subtitle:
        return TrackKind::subtitle;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler point here when a track type is added.
    return TrackKind::video;
}

// Sets the flag for the life of one received operation's application, on every path.
class ApplyingRemote {
public:
    explicit ApplyingRemote(bool& flag) : flag_(flag) { flag_ = true; }
    // Clears the flag rather than restoring its former value, so two of these must not be nested:
    // the inner one would let events through for the rest of the outer one's life.
    ~ApplyingRemote() { flag_ = false; }
    ApplyingRemote(const ApplyingRemote&) = delete;
    ApplyingRemote& operator=(const ApplyingRemote&) = delete;

private:
    bool& flag_;
};

// Linear search by id. Callers here use it as a membership test, to learn which kind of track an
// id names before choosing the matching remove request.
template <class Tracks>
std::optional<std::size_t> indexOfTrack(const Tracks& tracks, const Uuid& id) {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->id() == id) return i;
    return std::nullopt;
}

}  // namespace

CollaborationBridge::CollaborationBridge(std::shared_ptr<TimelineKit::TimelineModel> timeline,
                                         std::shared_ptr<SyncSession> session)
    : timeline_(std::move(timeline)), session_(std::move(session)) {}

// Existing items are registered before the subscription begins, so the first event can already
// look up its clip, track and neighbours. The callbacks hold weak pointers, which needs the bridge
// to be owned by a shared_ptr: without one they lock to null and do nothing. They also keep
// neither the timeline nor the session from outliving the bridge.
void CollaborationBridge::start() {
    localSiteID_ = session_->siteID();
    registerExistingState();
    subscription_.emplace(
        timeline_->events().publisher().subscribe([weak = weak_from_this()](const TimelineEvent& event) {
            auto self = weak.lock();
            if (!self || self->isApplyingRemote_) return;
            self->handleLocalEvent(event);
        }));
    session_->onRemoteOperation = [weak = weak_from_this()](const OperationEnvelope& envelope) {
        if (auto self = weak.lock()) self->applyRemoteOperation(envelope);
    };
    session_->onLinkCutOff = [weak = weak_from_this()](const std::vector<Uuid>& sites,
                                                       const std::vector<CRDTIdentifier>& created) {
        if (auto self = weak.lock()) self->takeBack(sites, created);
    };
}

// Only the outgoing direction ends here. The two session callbacks stay installed for as long as
// the bridge lives.
void CollaborationBridge::stop() { subscription_.reset(); }

// Entries are kept after an item is removed. That lets ClipRemoved and TrackRemoved still find the
// identifier once the item is gone, and a late operation on a deleted item counts as known instead
// of waiting in the held queue.
void CollaborationBridge::registerIDs(const Uuid& localID, const CRDTIdentifier& crdtID) {
    localToCRDT_[localID] = crdtID;
    crdtToLocal_[crdtID] = localID;
}

std::optional<CRDTIdentifier> CollaborationBridge::crdtID(const Uuid& localID) const {
    auto found = localToCRDT_.find(localID);
    if (found == localToCRDT_.end()) return std::nullopt;
    return found->second;
}

std::optional<Uuid> CollaborationBridge::localID(const CRDTIdentifier& crdtID) const {
    auto found = crdtToLocal_.find(crdtID);
    if (found == crdtToLocal_.end()) return std::nullopt;
    return found->second;
}

// An empty result means the clock has run out. Callers must then skip the edit or the
// registration, since nothing may be sent or stored without an identifier.
std::optional<CRDTIdentifier> CollaborationBridge::freshIdentifier() {
    auto id = session_->nextIdentifier();
    if (!id) Platform::Core::Log::line(logPrefix, "This site's clock is exhausted: the edit is not sent.");
    return id;
}

// Records the speed of each clip even if no identifier could be had. The speeds are the baseline
// against which a later resize decides whether the speed changed.
void CollaborationBridge::registerExistingState() {
    const auto registerTrack = [this](const Uuid& trackID) {
        if (auto id = freshIdentifier()) registerIDs(trackID, *id);
        for (const auto& clip : timeline_->clipsOnTrack(trackID)) {
            if (auto id = freshIdentifier()) registerIDs(clip->id(), *id);
            sharedSpeeds_[clip->id()] = clip->speed();
        }
    };
    timeline_->forEachMediaTrack([&](const auto& track) { registerTrack(track->id()); });
}

// Starts at the second clip, so the first clip on a track yields nothing, meaning that no clip
// precedes it. The result is also empty if the clip is not on the track or its neighbour has no
// identifier.
std::optional<CRDTIdentifier> CollaborationBridge::clipBefore(const Uuid& clipID, const Uuid& trackID) const {
    const auto clips = timeline_->clipsOnTrack(trackID);
    for (std::size_t i = 1; i < clips.size(); ++i)
        if (clips[i]->id() == clipID) return crdtID(clips[i - 1]->id());
    return std::nullopt;
}

// Null for subtitle tracks, which have no shared order. Callers must test the result unless they
// have already ruled that kind out.
CollaborationBridge::TrackOrder* CollaborationBridge::trackOrder(TrackType type) {
    if (type == TrackType::video) return &videoTrackOrder_;
    if (type == TrackType::audio) return &audioTrackOrder_;
    return nullptr;
}

// Every type but video gives the audio tracks, so subtitle callers have to be turned away
// beforehand, as sharedTrackBefore does through the null order.
std::vector<Uuid> CollaborationBridge::trackIDsOf(TrackType type) const {
    std::vector<Uuid> ids;
    const auto collect = [&ids](const auto& tracks) {
        for (const auto& track : tracks) ids.push_back(track->id());
    };
    if (type == TrackType::video) collect(timeline_->videoTracks());
    else collect(timeline_->audioTracks());
    return ids;
}

// Walks backwards from the track and skips those outside the shared order, whose identifiers other
// sites do not know. With tracks A, L, N where only A is shared, N is reported as following A. An
// empty result means the front of the shared order.
std::optional<CRDTIdentifier> CollaborationBridge::sharedTrackBefore(const Uuid& trackID, TrackType type) {
    const TrackOrder* order = trackOrder(type);
    if (!order) return std::nullopt;
    const auto tracks = trackIDsOf(type);
    const auto found = std::find(tracks.begin(), tracks.end(), trackID);
    for (auto it = found; it != tracks.begin();)
        if (const auto id = crdtID(*--it); id && order->contains(*id)) return id;
    return std::nullopt;
}

// Turns a position in the shared order into an index among this site's tracks. It walks the order
// up to the given element and remembers the slot after the last one found on the timeline. With
// local tracks L, A, M, B and shared order A, X, B, the place for X is 2, right after A at index
// 1. If no shared track precedes it, the place is 0. The type must be video or audio, as the order
// is dereferenced unchecked.
std::int64_t CollaborationBridge::placeOfSharedTrack(const CRDTIdentifier& id, TrackType type) {
    const auto tracks = trackIDsOf(type);
    std::int64_t place = 0;
    for (const auto& element : trackOrder(type)->liveElements()) {
        if (element.id == id) break;
        const auto local = localID(element.id);
        if (const auto found = local ? std::find(tracks.begin(), tracks.end(), *local) : tracks.end();
            found != tracks.end())
            place = (found - tracks.begin()) + 1;
    }
    return place;
}

void CollaborationBridge::handleLocalEvent(const TimelineEvent& event) {
    std::visit(CoreMediaPlus::Overloaded{
                   [this](const TimelineEvent::ClipAdded& added) {
                       if (remoteAddedClipIDs_.erase(added.clipID)) return;
                       const auto clip = timeline_->clip(added.clipID);
                       if (!clip) return;
                       const auto id = freshIdentifier();
                       if (!id) return;
                       registerIDs(added.clipID, *id);
                       sharedSpeeds_[added.clipID] = clip->speed();
                       // A track this site never registered gets an identifier no other site knows: they skip the clip.
                       const CRDTIdentifier track = crdtID(added.trackID).value_or(CRDTIdentifier{Uuid::random(), 0});
                       session_->send(InsertClip{
                           *id, clipBefore(added.clipID, added.trackID), track,
                           ClipPayload{clip->sourceAssetID(), clip->sourceIn(), clip->sourceOut(), clip->speed()},
                           clip->startTime()});
                   },
                   [this](const TimelineEvent::ClipRemoved& removed) {
                       // A clip without an identifier was never registered, so there is nothing to
                       // name to the other sites.
                       if (auto id = crdtID(removed.clipID)) session_->send(DeleteClip{*id});
                   },
                   [this](const TimelineEvent::ClipMoved& moved) {
                       const auto id = crdtID(moved.clipID);
                       const auto track = crdtID(moved.toTrack);
                       if (!id || !track) return;
                       session_->send(MoveClip{*id, clipBefore(moved.clipID, moved.toTrack), *track, moved.at});
                   },
                   [this](const TimelineEvent::ClipResized& resized) {
                       const auto clip = timeline_->clip(resized.clipID);
                       const auto id = crdtID(resized.clipID);
                       if (!clip || !id) return;
                       const auto timestamp = freshIdentifier();
                       if (!timestamp) return;
                       // A speed change keeps the source in and rescales the length: the speed goes first, so
                       // the trims that follow leave the same range on every site.
                       ChangeStamps& stamps = stamps_[resized.clipID];
                       // A clip with no entry yet starts at 0.0 here, which differs from any
                       // usable speed, so its speed is sent. A plain trim leaves the speed equal
                       // and sends only the trim pair.
                       if (double& shared = sharedSpeeds_[resized.clipID]; shared != clip->speed()) {
                           shared = clip->speed();
                           stamps.speed = *timestamp;
                           session_->send(SetClipProperty{*id, "speed", PropertyValue(clip->speed()), *timestamp});
                       }
                       // One timestamp serves all the operations of this resize. That works
                       // because speed, source in and source out have separate slots: in a single
                       // slot the second operation would be refused as not later than the first.
                       stamps.sourceIn = *timestamp;
                       stamps.sourceOut = *timestamp;
                       session_->send(TrimClipStart{*id, clip->sourceIn(), *timestamp});
                       session_->send(TrimClipEnd{*id, clip->sourceOut(), *timestamp});
                   },
                   [this](const TimelineEvent::TrackAdded& added) {
                       const auto id = freshIdentifier();
                       if (!id) return;
                       registerIDs(added.trackID, *id);
                       // For a type without a shared order this is empty and the insertion below
                       // is skipped, yet the operation is still sent. Otherwise the order must
                       // record the same predecessor that is sent, or the sites would place the
                       // track differently.
                       const auto after = sharedTrackBefore(added.trackID, added.type);
                       if (TrackOrder* order = trackOrder(added.type)) order->insert(*id, after, {});
                       session_->send(InsertTrack{*id, after, kindOf(added.type)});
                   },
                   [this](const TimelineEvent::TrackRemoved& removed) {
                       const auto id = crdtID(removed.trackID);
                       if (!id) return;
                       // Taken out of the shared order before sending, so later tracks are not
                       // placed after one that is gone.
                       forgetSharedTrack(*id);
                       session_->send(DeleteTrack{*id});
                   },
                   [](const auto&) {},
               },
               event.payload);
}

// Expired operations are dropped first, which may free room before the limit is tested. When the
// queue is full the newcomer is dropped and the waiting ones stay. Only an operation that was
// applied can have made new identifiers known, so retryHeld runs on that path alone.
void CollaborationBridge::applyRemoteOperation(const OperationEnvelope& envelope) {
    if (localSiteID_ && envelope.senderID == *localSiteID_) return;
    const auto now = Clock::now();
    dropExpiredHeld(now);
    if (!knowsWhatItNeeds(envelope.operation)) {
        if (held_.size() >= maxHeld) {
            Platform::Core::Log::line(logPrefix, "Dropped " + std::string(caseName(envelope.operation)) +
                                                     ": too many operations wait for unknown items.");
            return;
        }
        held_.push_back(Held{envelope, now});
        return;
    }
    apply(envelope.operation);
    retryHeld();
}

// Purging the held queue first matters because a later retryHeld would otherwise still apply what
// those sites sent. Going through the created items in reverse takes clips away before the tracks
// they were put on. Identifiers with no local item, and items already gone, are passed over.
void CollaborationBridge::takeBack(const std::vector<Uuid>& sites, const std::vector<CRDTIdentifier>& created) {
    const std::unordered_set<Uuid> cutOff(sites.begin(), sites.end());
    std::erase_if(held_, [&cutOff](const Held& held) { return cutOff.contains(held.envelope.senderID); });
    // Not sent: every site judges what its own connection brought, and a burst may have swept up an honest
    // site's edits, which a removal sent would delete at their author's site too.
    ApplyingRemote applying(isApplyingRemote_);
    TimelineKit::TimelineModel& timeline = *timeline_;
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        const auto local = localID(*it);
        if (!local) continue;
        if (timeline.clip(*local)) timeline.requestClipDelete(*local);
        else if (indexOfTrack(timeline.subtitleTracks(), *local)) timeline.requestRemoveSubtitleTrack(*local);
        else if (indexOfTrack(timeline.videoTracks(), *local) || indexOfTrack(timeline.audioTracks(), *local)) {
            forgetSharedTrack(*it);
            timeline.requestTrackRemove(*local);
        }
    }
}

// Applies every held operation whose identifiers are known now, oldest first, until none is left that can
// go (one that goes may create what another waits for).
void CollaborationBridge::retryHeld() {
    bool progressed = true;
    while (progressed && !held_.empty()) {
        progressed = false;
        for (auto it = held_.begin(); it != held_.end();) {
            if (!knowsWhatItNeeds(it->envelope.operation)) {
                ++it;
                continue;
            }
            // Moved out before the erase, which destroys the queue entry it lives in. The entry
            // goes even if the timeline then refuses the change, so each pass that progresses
            // shortens the queue and the loop ends. With a clip held ahead of its track, the first
            // pass applies the track and the second the clip.
            const TimelineOperation operation = std::move(it->envelope.operation);
            it = held_.erase(it);
            apply(operation);
            progressed = true;
        }
    }
}

// Entries are appended on arrival and erasing keeps their order, so the front is the oldest and
// the loop can stop at the first one within the limit. This runs only when an envelope comes in:
// an expired entry can linger until then.
void CollaborationBridge::dropExpiredHeld(Clock::time_point now) {
    while (!held_.empty() && now - held_.front().arrived > holdLimit) {
        Platform::Core::Log::line(logPrefix, "Dropped " + std::string(caseName(held_.front().envelope.operation)) +
                                                 " from " + held_.front().envelope.senderID.string() +
                                                 ": the item it names never arrived.");
        held_.pop_front();
    }
}

// Guards apply, which dereferences localID without a check: every identifier dereferenced there
// must be tested here. The preceding clip named by an insertion or a move is not tested, because
// apply places clips by start time and does not read it.
bool CollaborationBridge::knowsWhatItNeeds(const TimelineOperation& operation) const {
    const auto known = [this](const CRDTIdentifier& id) { return crdtToLocal_.contains(id); };
    return std::visit(CoreMediaPlus::Overloaded{
                          [&](const InsertClip& op) { return known(op.trackID); },
                          [&](const DeleteClip& op) { return known(op.id); },
                          [&](const MoveClip& op) { return known(op.id) && known(op.toTrackID); },
                          [&](const SetClipProperty& op) { return known(op.clipID); },
                          [&](const TrimClipStart& op) { return known(op.clipID); },
                          [&](const TrimClipEnd& op) { return known(op.clipID); },
                          [&](const InsertTrack& op) { return !op.afterID || known(*op.afterID); },
                          [&](const DeleteTrack& op) { return known(op.id); },
                      },
                      operation);
}

// Tries both orders since the identifier alone does not tell the kind. Subtitle tracks and tracks
// that existed before start are in neither, hence the contains test.
void CollaborationBridge::forgetSharedTrack(const CRDTIdentifier& id) {
    for (TrackOrder* order : {&videoTrackOrder_, &audioTrackOrder_})
        if (order->contains(id)) order->remove(id);
}

// The comparison is strict, so the same change delivered twice is applied once. With clock 7 in
// the slot, clock 5 is refused and 9 accepted; another 7 is decided by the site id. An empty slot
// accepts any timestamp.
bool CollaborationBridge::takesOver(std::optional<CRDTIdentifier>& slot, const CRDTIdentifier& timestamp) {
    if (slot && !(*slot < timestamp)) return false;
    slot = timestamp;
    return true;
}

// Serves as the start for received insertions and moves that carry none, which puts the clip
// behind the last one, or at zero on an empty track.
Rational CollaborationBridge::endOfTrack(const Uuid& trackID) const {
    const auto clips = timeline_->clipsOnTrack(trackID);
    if (clips.empty()) return Rational::zero();
    // The clip with the latest start (ties broken by id, as the list is sorted).
    return clips.back()->endTime();
}

// Gives the clip the speed another site set, keeping its source range (the trims that travel with a speed
// change carry the range), as one undo step of its own.
void CollaborationBridge::applySpeed(const Uuid& clipID, double speed) {
    const auto clip = timeline_->clip(clipID);
    if (!clip || clip->speed() == speed) return;
    // The finite test comes first to catch NaN, which also slips past the equality test above
    // because it equals nothing. Zero and negative speeds fail the second test.
    if (!std::isfinite(speed) || !(speed > 0.0) || speed > maxSpeed) {
        Platform::Core::Log::line(logPrefix, "Refused a speed out of range.");
        return;
    }
    // The shared speed is updated only if the change was committed. Without the update, the next
    // local trim would see a difference and send the received speed back as an edit of this site.
    if (TimelineKit::commitSpeedChange(*timeline_, clipID, speed, clip->sourceOut())) sharedSpeeds_[clipID] = speed;
}

// Expects knowsWhatItNeeds to have accepted the operation. Known does not mean present, though:
// the item may have been deleted since, so the branches that read a clip test for null first.
void CollaborationBridge::apply(const TimelineOperation& operation) {
    ApplyingRemote applying(isApplyingRemote_);
    TimelineKit::TimelineModel& timeline = *timeline_;
    // The edge goes where the source point lands on the timeline: start + (point − sourceIn).
    const auto trimTo = [&](const CRDTIdentifier& clipID, TrimEdge edge, const Rational& sourcePoint) {
        const auto clip = timeline.clip(*localID(clipID));
        if (!clip) return;
        // With the clip starting at 10 and its source in at 2, a new source point of 5 puts the
        // edge at 13. The clip is read afresh for each trim, so the second of a pair builds on the
        // result of the first.
        const Rational to = clip->startTime() + (sourcePoint - clip->sourceIn());
        if (!to.isValid()) {
            Platform::Core::Log::line(
                logPrefix, "Refused " + std::string(caseName(operation)) + ": its times do not fit this clip.");
            return;
        }
        timeline.requestClipResize(clip->id(), edge, to);
    };
    std::visit(
        CoreMediaPlus::Overloaded{
            [&](const InsertClip& op) {
                const Uuid track = *localID(op.trackID);
                const Rational at = op.startTime.value_or(endOfTrack(track));
                if (const auto clipID =
                        timeline.requestAddClip(op.clip.assetID, track, at, op.clip.sourceIn, op.clip.sourceOut)) {
                    remoteAddedClipIDs_.insert(*clipID);
                    registerIDs(*clipID, op.id);
                    // The add request carries no speed, so 1.0 is noted as the starting point and
                    // applySpeed then brings the clip to the sender's speed, doing nothing if they
                    // already agree.
                    sharedSpeeds_[*clipID] = 1.0;
                    applySpeed(*clipID, op.clip.speed);
                }
            },
            [&](const DeleteClip& op) { timeline.requestClipDelete(*localID(op.id)); },
            [&](const MoveClip& op) {
                const Uuid track = *localID(op.toTrackID);
                timeline.requestClipMove(*localID(op.id), track, op.startTime.value_or(endOfTrack(track)));
            },
            [&](const SetClipProperty& op) {
                const auto clip = timeline.clip(*localID(op.clipID));
                if (!clip) return;
                // Both the key and the type of the value must match. Any other combination is
                // ignored without a log line.
                if (const auto* speed = op.value.as<double>(); speed && op.key == "speed") {
                    if (takesOver(stamps_[clip->id()].speed, op.timestamp)) applySpeed(clip->id(), *speed);
                } else if (const auto* enabled = op.value.as<bool>(); enabled && op.key == "isEnabled") {
                    clip->setEnabled(*enabled);
                }
            },
            [&](const TrimClipStart& op) {
                if (takesOver(stamps_[*localID(op.clipID)].sourceIn, op.timestamp))
                    trimTo(op.clipID, TrimEdge::leading, op.newInPoint);
            },
            [&](const TrimClipEnd& op) {
                if (takesOver(stamps_[*localID(op.clipID)].sourceOut, op.timestamp))
                    trimTo(op.clipID, TrimEdge::trailing, op.newOutPoint);
            },
            [&](const InsertTrack& op) {
                if (crdtToLocal_.contains(op.id)) return;  // an identifier in use names nothing new
                if (op.kind == TrackKind::subtitle) {
                    // Subtitle tracks take no part in the shared order, so the predecessor named
                    // by the operation does not affect where this one goes.
                    registerIDs(timeline.requestAddSubtitleTrack("Subtitle"), op.id);
                    return;
                }
                const TrackType type = op.kind == TrackKind::video ? TrackType::video : TrackType::audio;
                TrackOrder& order = *trackOrder(type);
                if (op.afterID && !order.contains(*op.afterID)) {
                    Platform::Core::Log::line(logPrefix, "Refused insertTrack: it follows no track of its kind.");
                    return;
                }
                // The shared order decides the place, so every site shows the tracks alike.
                order.insert(op.id, op.afterID, {});
                // The element has to be in the order already, because placeOfSharedTrack walks
                // until it meets it. If the timeline refuses the track, the element is taken out
                // again so that the order does not keep a track this site lacks.
                if (const auto trackID = timeline.requestTrackInsert(placeOfSharedTrack(op.id, type), type))
                    registerIDs(*trackID, op.id);
                else order.remove(op.id);
            },
            [&](const DeleteTrack& op) {
                const Uuid track = *localID(op.id);
                forgetSharedTrack(op.id);
                if (indexOfTrack(timeline.subtitleTracks(), track)) timeline.requestRemoveSubtitleTrack(track);
                else timeline.requestTrackRemove(track);
            },
        },
        operation);
}

}  // namespace CollaborationKit
