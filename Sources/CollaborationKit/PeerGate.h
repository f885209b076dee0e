#pragma once
// PeerGate: what the sync session checks of every decoded envelope before it touches the clock or the
// timeline. An envelope is refused (with the reason) when a clock it carries runs more than `maxClockLead`
// ahead of the local clock or when it comes from one site too many; it is a duplicate when its sender's
// sequence number was admitted before (a site resends what a lost connection may have swallowed).
//
// A sender that goes past its operation rate or its number of tracks or clips is cut off: that envelope
// and everything it sends afterwards are refused, and the decision names the tracks and clips it created
// in its current burst, for the caller to take back. A burst is the run of the sender's envelopes without
// a pause of `burstPause` between two of them (timed on arrival), and remembers at most `operationBurst`
// creations; so a flood is undone whole, while what a site made before its last pause stays.
//
// The pace is timed on arrival, and the way from a peer to us (its socket, the relay, our own network thread)
// may hold messages back for a while and then hand them over at once: on a loaded machine, messages a site
// paced over several seconds arrive within one. So the allowance is the burst plus what the rate allows over
// `deliveryJitter`: a site that keeps under the rate over that window is never taken for a flood, and one that
// keeps above it is still cut off within it.
// Main executor only.

#include <chrono>
#include <cstdint>
#include <deque>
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
    std::uint64_t tracksPerPeer = 64;
    std::uint64_t clipsPerPeer = 100'000;
    std::size_t maxPeers = 256;
    std::chrono::steady_clock::duration burstPause = std::chrono::seconds(2);
    /// How long the way from a peer may hold its messages back before delivering them at once.
    std::chrono::steady_clock::duration deliveryJitter = std::chrono::seconds(10);
    /// Sequence numbers remembered above a sender's unbroken run.
    std::size_t maxOutOfOrder = 65'536;
};

class PeerGate {
public:
    enum class Verdict { accept, duplicate, refuse };
    struct Decision {
        Verdict verdict = Verdict::accept;
        std::string reason;                   // for a refusal
        bool cutsOff = false;                 // this refusal cuts the sender off
        std::vector<CRDTIdentifier> revoked;  // tracks and clips of the sender's burst, oldest first
    };
    using Clock = std::chrono::steady_clock;

    explicit PeerGate(PeerLimits limits = {}) : limits_(limits) {}

    bool isCutOff(const Uuid& siteID) const;

    Decision admit(const OperationEnvelope& envelope, std::uint64_t localClock, Clock::time_point now = Clock::now());

private:
    struct Peer {
        std::uint64_t contiguous = 0;   // every number up to this one was admitted
        std::set<std::uint64_t> above;  // admitted numbers beyond the unbroken run
        double tokens = 0;
        Clock::time_point refilled;
        std::uint64_t tracks = 0;
        std::uint64_t clips = 0;
        bool isCutOff = false;
        Clock::time_point lastAdmitted;
        std::deque<CRDTIdentifier> burstCreations;
    };
    Decision cutOff(Peer& peer, std::string reason);
    /// Operations a site may have sent at once as they arrive here: its burst and its rate over the jitter.
    double allowance() const;
    bool seen(const Peer& peer, std::uint64_t sequence) const;
    void record(Peer& peer, std::uint64_t sequence);

    PeerLimits limits_;
    std::unordered_map<Uuid, Peer> peers_;
};

}  // namespace CollaborationKit
