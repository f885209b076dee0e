/*
 * Judges each message of a connection against two tables, one entry per link and one per sending
 * site, and answers accept, duplicate or refuse. `admit` runs its checks from the clock bound
 * through duplicates, sites and pace to the creation caps, and writes counts and sequence numbers
 * only once they have passed. `chargeUnadmitted` draws on the same allowance for messages `admit`
 * turned away without charging them. Breaking a link limit ends in `cutOff`, whose flag makes both
 * entry points refuse until `endLink` erases the entry.
 */
#include "CollaborationKit/PeerGate.h"

#include <algorithm>

namespace CollaborationKit {

namespace {

PeerGate::Decision refusal(std::string reason) { return {PeerGate::Verdict::refuse, std::move(reason)}; }

}  // namespace

PeerGate::Decision PeerGate::admit(LinkID linkID, const OperationEnvelope& envelope, std::uint64_t localClock,
                                   Clock::time_point now, std::size_t bytes) {
    Link& link = linkFor(linkID, now);
    if (link.isCutOff) return refusal("the link was cut off");
    // Saturates instead of wrapping: a local clock near the top of the range would otherwise give
    // a tiny ceiling and refuse honest envelopes.
    const std::uint64_t ceiling =
        localClock > UINT64_MAX - limits_.maxClockLead ? UINT64_MAX : localClock + limits_.maxClockLead;
    if (envelope.sequenceNumber > ceiling || highestClock(envelope.operation) > ceiling)
        return refusal("a clock runs too far ahead of ours");

    const auto known = sites_.find(envelope.senderID);
    // Returns before `spend`, so a duplicate costs nothing here; the caller charges it through
    // `chargeUnadmitted`.
    if (known != sites_.end() && seen(known->second, envelope.sequenceNumber)) return {Verdict::duplicate, {}};
    // A site already counted on this link must not be counted again; one that is unknown, idle or
    // last heard on another link takes a new place.
    const bool newOnLink =
        known == sites_.end() || known->second.link != linkID || now - known->second.lastHeard >= limits_.siteIdleAfter;
    if (newOnLink && activeSites(linkID, now) >= limits_.sitesPerLink)
        return cutOff(linkID, link, "the link speaks for too many sites");

    // Must come before the pace check, so that a cut-off there revokes only what was created since
    // the pause.
    if (now - link.lastAdmitted >= limits_.burstPause) link.burstCreations.clear();
    if (!spend(link, costOf(bytes), now)) return cutOff(linkID, link, "the link sends operations faster than allowed");

    const bool addsTrack = std::holds_alternative<InsertTrack>(envelope.operation);
    const bool addsClip = std::holds_alternative<InsertClip>(envelope.operation);
    if (addsTrack && link.tracks >= limits_.tracksPerLink)
        return cutOff(linkID, link, "the link has added too many tracks");
    if (addsClip && link.clips >= limits_.clipsPerLink)
        return cutOff(linkID, link, "the link has added too many clips");

    link.tracks += addsTrack ? 1 : 0;
    link.clips += addsClip ? 1 : 0;
    if (addsTrack) link.burstCreations.push_back(std::get<InsertTrack>(envelope.operation).id);
    if (addsClip) link.burstCreations.push_back(std::get<InsertClip>(envelope.operation).id);
    link.lastAdmitted = now;

    // Looked up only after every check, because making an entry may evict another site.
    Site& site = siteFor(envelope.senderID);
    site.lastHeard = now;
    site.link = linkID;
    record(site, envelope.sequenceNumber);
    return {};
}

// Leaves `lastAdmitted` alone, so these messages do not prolong a burst. An accept here means only
// that the charge fitted.
PeerGate::Decision PeerGate::chargeUnadmitted(LinkID linkID, std::size_t bytes, Clock::time_point now) {
    Link& link = linkFor(linkID, now);
    if (link.isCutOff) return refusal("the link was cut off");
    if (!spend(link, costOf(bytes), now)) return cutOff(linkID, link, "the link sends messages faster than allowed");
    return {};
}

// One operation for each started KiB: an honest envelope is far smaller, so it costs one.
double PeerGate::costOf(std::size_t bytes) { return std::max<double>(1.0, static_cast<double>((bytes + 1023) / 1024)); }

bool PeerGate::spend(Link& link, double cost, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - link.refilled).count();
    link.tokens = std::min(allowance(), link.tokens + std::max(0.0, elapsed) * limits_.operationsPerSecond);
    // Stored even when the charge fails, since the time up to `now` has already been credited.
    link.refilled = now;
    if (link.tokens < cost) return false;
    link.tokens -= cost;
    return true;
}

PeerGate::Link& PeerGate::linkFor(LinkID id, Clock::time_point now) {
    const auto found = links_.find(id);
    if (found != links_.end()) return found->second;
    Link link;
    link.tokens = allowance();
    link.refilled = now;
    // Dated one full pause back, so the link's first envelope starts a new burst.
    link.lastAdmitted = now - limits_.burstPause;
    return links_.emplace(id, std::move(link)).first->second;
}

double PeerGate::allowance() const {
    // With the defaults, 4000 + 2000 * 10 = 24000 operations.
    return limits_.operationBurst +
           limits_.operationsPerSecond * std::chrono::duration<double>(limits_.deliveryJitter).count();
}

std::size_t PeerGate::activeSites(LinkID link, Clock::time_point now) const {
    return static_cast<std::size_t>(std::count_if(sites_.begin(), sites_.end(), [&](const auto& entry) {
        return entry.second.link == link && now - entry.second.lastHeard < limits_.siteIdleAfter;
    }));
}

// The site's entry, made when it is new; a full table first forgets the site silent the longest.
PeerGate::Site& PeerGate::siteFor(const Uuid& siteID) {
    if (const auto found = sites_.find(siteID); found != sites_.end()) return found->second;
    // Evicts before inserting, so the table stays within its limit; a limit of 0 still leaves room
    // for one site.
    if (!sites_.empty() && sites_.size() >= std::max<std::size_t>(limits_.maxSites, 1)) {
        const auto oldest = std::min_element(sites_.begin(), sites_.end(), [](const auto& a, const auto& b) {
            return a.second.lastHeard < b.second.lastHeard;
        });
        sites_.erase(oldest);
    }
    return sites_[siteID];
}

bool PeerGate::isCutOff(LinkID link) const {
    const auto found = links_.find(link);
    return found != links_.end() && found->second.isCutOff;
}

PeerGate::Decision PeerGate::cutOff(LinkID id, Link& link, std::string reason) {
    link.isCutOff = true;
    Decision decision{Verdict::refuse, std::move(reason) + "; the link is cut off", true, {}, {}};
    decision.revoked = std::move(link.burstCreations);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    link.burstCreations.clear();
    for (const auto& [siteID, site] : sites_)
        if (site.link == id) decision.sites.push_back(siteID);
    return decision;
}

bool PeerGate::seen(const Site& site, std::uint64_t sequence) const {
    return sequence <= site.contiguous || site.above.contains(sequence);
}

void PeerGate::record(Site& site, std::uint64_t sequence) {
    site.above.insert(sequence);
    // Absorbs numbers that now join the run: with `contiguous` 3 and 5 and 6 waiting, recording 4
    // raises it to 6 and empties the set.
    while (!site.above.empty() && *site.above.begin() <= site.contiguous + 1) {
        site.contiguous = std::max(site.contiguous, *site.above.begin());
        site.above.erase(site.above.begin());
    }
    // A gap that never fills must not grow the set without bound: give up on the oldest gap.
    if (site.above.size() > limits_.maxOutOfOrder) {
        // The skipped numbers count as seen from now on: going from 3 to 9 makes a late 4 to 8
        // duplicates.
        site.contiguous = *site.above.begin();
        site.above.erase(site.above.begin());
    }
}

}  // namespace CollaborationKit
