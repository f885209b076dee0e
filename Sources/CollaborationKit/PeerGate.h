#pragma once
// PeerGate: what the sync session checks of every decoded envelope before it touches the clock or the
// timeline. An envelope is refused (with the reason) when a clock it carries runs more than `maxClockLead`
// ahead of the local clock, when its sender has used up its operation rate, when its sender has created
// more tracks or clips than allowed, or when it comes from one site too many; it is a duplicate when its
// sender's sequence number was admitted before (a site resends what a lost connection may have swallowed).
// Main executor only.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "CollaborationKit/TimelineOperation.h"

namespace CollaborationKit {

struct PeerLimits {
    std::uint64_t maxClockLead = std::uint64_t{1} << 32;
    double operationsPerSecond = 2000.0;
    double operationBurst = 4000.0;
    std::uint64_t tracksPerPeer = 64;
    std::uint64_t clipsPerPeer = 100'000;
    std::size_t maxPeers = 256;
    /// Sequence numbers remembered above a sender's unbroken run.
    std::size_t maxOutOfOrder = 65'536;
};

class PeerGate {
public:
    enum class Verdict { accept, duplicate, refuse };
    struct Decision {
        Verdict verdict = Verdict::accept;
        std::string reason;  // for a refusal
    };
    using Clock = std::chrono::steady_clock;

    explicit PeerGate(PeerLimits limits = {}) : limits_(limits) {}

    Decision admit(const OperationEnvelope& envelope, std::uint64_t localClock, Clock::time_point now = Clock::now());

private:
    struct Peer {
        std::uint64_t contiguous = 0;   // every number up to this one was admitted
        std::set<std::uint64_t> above;  // admitted numbers beyond the unbroken run
        double tokens = 0;
        Clock::time_point refilled;
        std::uint64_t tracks = 0;
        std::uint64_t clips = 0;
    };
    bool seen(const Peer& peer, std::uint64_t sequence) const;
    void record(Peer& peer, std::uint64_t sequence);

    PeerLimits limits_;
    std::unordered_map<Uuid, Peer> peers_;
};

}  // namespace CollaborationKit
