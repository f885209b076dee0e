#include "CollaborationKit/PeerGate.h"

#include <algorithm>

namespace CollaborationKit {

namespace {

PeerGate::Decision refusal(std::string reason) { return {PeerGate::Verdict::refuse, std::move(reason)}; }

}  // namespace

PeerGate::Decision PeerGate::admit(const OperationEnvelope& envelope, std::uint64_t localClock, Clock::time_point now) {
    const std::uint64_t ceiling =
        localClock > UINT64_MAX - limits_.maxClockLead ? UINT64_MAX : localClock + limits_.maxClockLead;
    if (envelope.sequenceNumber > ceiling || highestClock(envelope.operation) > ceiling)
        return refusal("a clock runs too far ahead of ours");

    auto found = peers_.find(envelope.senderID);
    if (found == peers_.end()) {
        if (peers_.size() >= limits_.maxPeers) return refusal("too many sites");
        found =
            peers_.emplace(envelope.senderID, Peer{0, {}, allowance(), now, 0, 0, false, now - limits_.burstPause, {}})
                .first;
    }
    Peer& peer = found->second;
    if (peer.isCutOff) return refusal("the site was cut off");
    if (seen(peer, envelope.sequenceNumber)) return {Verdict::duplicate, {}};

    const double elapsed = std::chrono::duration<double>(now - peer.refilled).count();
    peer.tokens = std::min(allowance(), peer.tokens + std::max(0.0, elapsed) * limits_.operationsPerSecond);
    peer.refilled = now;
    if (now - peer.lastAdmitted >= limits_.burstPause) peer.burstCreations.clear();
    if (peer.tokens < 1.0) return cutOff(peer, "the site sends operations faster than allowed");

    const bool addsTrack = std::holds_alternative<InsertTrack>(envelope.operation);
    const bool addsClip = std::holds_alternative<InsertClip>(envelope.operation);
    if (addsTrack && peer.tracks >= limits_.tracksPerPeer) return cutOff(peer, "the site has added too many tracks");
    if (addsClip && peer.clips >= limits_.clipsPerPeer) return cutOff(peer, "the site has added too many clips");

    peer.tokens -= 1.0;
    peer.tracks += addsTrack ? 1 : 0;
    peer.clips += addsClip ? 1 : 0;
    if (addsTrack || addsClip) {
        peer.burstCreations.push_back(addsTrack ? std::get<InsertTrack>(envelope.operation).id
                                                : std::get<InsertClip>(envelope.operation).id);
        if (static_cast<double>(peer.burstCreations.size()) > allowance()) peer.burstCreations.pop_front();
    }
    peer.lastAdmitted = now;
    record(peer, envelope.sequenceNumber);
    return {};
}

double PeerGate::allowance() const {
    return limits_.operationBurst +
           limits_.operationsPerSecond * std::chrono::duration<double>(limits_.deliveryJitter).count();
}

bool PeerGate::isCutOff(const Uuid& siteID) const {
    const auto found = peers_.find(siteID);
    return found != peers_.end() && found->second.isCutOff;
}

PeerGate::Decision PeerGate::cutOff(Peer& peer, std::string reason) {
    peer.isCutOff = true;
    Decision decision{Verdict::refuse, std::move(reason) + "; the site is cut off", true, {}};
    decision.revoked.assign(peer.burstCreations.begin(), peer.burstCreations.end());
    peer.burstCreations.clear();
    peer.above.clear();
    return decision;
}

bool PeerGate::seen(const Peer& peer, std::uint64_t sequence) const {
    return sequence <= peer.contiguous || peer.above.contains(sequence);
}

void PeerGate::record(Peer& peer, std::uint64_t sequence) {
    peer.above.insert(sequence);
    while (!peer.above.empty() && *peer.above.begin() <= peer.contiguous + 1) {
        peer.contiguous = std::max(peer.contiguous, *peer.above.begin());
        peer.above.erase(peer.above.begin());
    }
    // A gap that never fills must not grow the set without bound: give up on the oldest gap.
    if (peer.above.size() > limits_.maxOutOfOrder) {
        peer.contiguous = *peer.above.begin();
        peer.above.erase(peer.above.begin());
    }
}

}  // namespace CollaborationKit
