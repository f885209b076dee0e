#pragma once
// PeerGate: what the sync session checks of every decoded envelope before it touches the clock or the
// timeline. An envelope is refused (with the reason) when a clock it carries runs more than `maxClockLead`
// ahead of the local clock; it is a duplicate when its sender's sequence number was admitted before (a site
// resends what a lost connection may have swallowed).
//
// The limits hold per link: one connection, whatever sender ids the envelopes on it claim. A sender id is
// only what a peer writes into its envelope, so a peer that changed it with every message would otherwise
// never reach a limit; the operation rate, the tracks and the clips are counted for the link as a whole, and
// a link may speak for at most `sitesPerLink` sites at once (those heard within `siteIdleAfter`; ids that
// fall silent stop counting). A link that goes past its rate, its tracks or clips, or its number of sites
// is cut off: that envelope and everything it sends afterwards are refused, and the decision names the
// tracks and clips the link created in its current burst, for the caller to take back whole. A burst is
// the run of the link's envelopes without a pause of `burstPause` between two of them (timed on arrival);
// so a flood is undone whole, while what the link's sites made before its last pause stays.
//
// The pace is timed on arrival, and the way from a peer to us (its socket, the relay, our own network thread)
// may hold messages back for a while and then hand them over at once: on a loaded machine, messages a site
// paced over several seconds arrive within one. So the allowance is the burst plus what the rate allows over
// `deliveryJitter`: a link that keeps under the rate over that window is never taken for a flood, and one that
// keeps above it is still cut off within it. Every message the link brings counts against the rate, admitted
// or not (unreadable, a duplicate, refused), one operation for each started KiB of it: reading costs the main
// executor as much whether or not the message changes anything.
//
// Sequence numbers are remembered per site across links (a site resends after a reconnect), for at most
// `maxSites` sites: when the table is full, the site silent the longest is forgotten, so no id, however
// many were claimed before, keeps an honest new site out. Main executor only.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CollaborationKit/TimelineOperation.h"

namespace CollaborationKit {

struct PeerLimits {
    std::uint64_t maxClockLead = std::uint64_t{1} << 32;
    double operationsPerSecond = 2000.0;
    double operationBurst = 4000.0;
    std::uint64_t tracksPerLink = 64;
    std::uint64_t clipsPerLink = 100'000;
    std::size_t sitesPerLink = 256;
    /// A site not heard for this long no longer counts against its link.
    std::chrono::steady_clock::duration siteIdleAfter = std::chrono::seconds(60);
    /// Sites whose sequence numbers are remembered.
    std::size_t maxSites = 1024;
    std::chrono::steady_clock::duration burstPause = std::chrono::seconds(2);
    /// How long the way from a peer may hold its messages back before delivering them at once.
    std::chrono::steady_clock::duration deliveryJitter = std::chrono::seconds(10);
    /// Sequence numbers remembered above a sender's unbroken run.
    std::size_t maxOutOfOrder = 65'536;
};

class PeerGate {
public:
    /// Names one connection; the caller takes a new one for every connection it makes.
    using LinkID = std::uint64_t;
    enum class Verdict { accept, duplicate, refuse };
    struct Decision {
        Verdict verdict = Verdict::accept;
        std::string reason;                   // for a refusal
        bool cutsOff = false;                 // this refusal cuts the link off
        std::vector<CRDTIdentifier> revoked;  // tracks and clips of the link's burst, oldest first
        std::vector<Uuid> sites;              // the sites the link spoke for, when it is cut off
    };
    using Clock = std::chrono::steady_clock;

    explicit PeerGate(PeerLimits limits = {}) : limits_(limits) {}

    bool isCutOff(LinkID link) const;
    /// Forgets a link whose connection has ended (its allowance and counts); its sites' numbers stay.
    void endLink(LinkID link) { links_.erase(link); }
    /// Sites whose sequence numbers are remembered.
    std::size_t siteCount() const { return sites_.size(); }

    /// `bytes`: the size of the message that carried the envelope (see `chargeUnadmitted`); 0 counts as small.
    Decision admit(LinkID link, const OperationEnvelope& envelope, std::uint64_t localClock,
                   Clock::time_point now = Clock::now(), std::size_t bytes = 0);
    /// Charges the link's pace for a message that `admit` did not take in (unreadable, a duplicate, refused):
    /// such messages change nothing, but they still cost the main executor their reading, so a link that keeps
    /// sending them past its allowance is cut off like one that floods operations. Nothing is revoked then
    /// beyond the link's burst.
    Decision chargeUnadmitted(LinkID link, std::size_t bytes, Clock::time_point now = Clock::now());

private:
    struct Site {
        std::uint64_t contiguous = 0;   // every number up to this one was admitted
        std::set<std::uint64_t> above;  // admitted numbers beyond the unbroken run
        Clock::time_point lastHeard;
        LinkID link = 0;  // the link it was last heard on
    };
    struct Link {
        double tokens = 0;
        Clock::time_point refilled;
        std::uint64_t tracks = 0;
        std::uint64_t clips = 0;
        bool isCutOff = false;
        Clock::time_point lastAdmitted;
        std::vector<CRDTIdentifier> burstCreations;  // bounded by the caps on tracks and clips
    };
    Link& linkFor(LinkID id, Clock::time_point now);
    /// What a message of `bytes` costs of its link's allowance.
    static double costOf(std::size_t bytes);
    /// Refills the link's allowance for the time since its last charge and takes `cost` from it; false (and
    /// nothing taken) when the allowance does not hold it.
    bool spend(Link& link, double cost, Clock::time_point now);
    Decision cutOff(LinkID id, Link& link, std::string reason);
    /// Operations a link may have sent at once as they arrive here: its burst and its rate over the jitter.
    double allowance() const;
    /// Sites heard on the link within `siteIdleAfter`.
    std::size_t activeSites(LinkID link, Clock::time_point now) const;
    Site& siteFor(const Uuid& siteID);
    bool seen(const Site& site, std::uint64_t sequence) const;
    void record(Site& site, std::uint64_t sequence);

    PeerLimits limits_;
    std::unordered_map<LinkID, Link> links_;
    std::unordered_map<Uuid, Site> sites_;
};

}  // namespace CollaborationKit
