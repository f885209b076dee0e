#include "OrvantaAPI/Facades/TrackMeterRelay.h"

#include <vector>

namespace OrvantaAPI {

using Platform::Core::Uuid;

std::function<void(float, float)> TrackMeterRelay::meterOf(const Uuid& trackID) {
    auto& cell = cells_[trackID];
    cell = std::make_shared<Cell>();  // a track's new tap starts from silence
    // The tap keeps the relay alive for posts already made.
    return [cell, self = shared_from_this()](float left, float right) {
        cell->left.raise(left);
        cell->right.raise(right);
        self->measured();
    };
}

void TrackMeterRelay::keepOnly(const std::function<bool(const Uuid&)>& kept) {
    std::erase_if(cells_, [&](const auto& entry) { return !kept(entry.first); });
}

void TrackMeterRelay::subscribe(std::uint64_t id, Handler handler) {
    handlers_.emplace(id, std::make_shared<Handler>(std::move(handler)));
}

void TrackMeterRelay::unsubscribe(std::uint64_t id) { handlers_.erase(id); }

void TrackMeterRelay::close() {
    active_ = false;
    handlers_.clear();
}

void TrackMeterRelay::measured() {
    if (pending_.exchange(true, std::memory_order_acq_rel)) return;  // a delivery is on its way
    main_.post([self = shared_from_this()] { self->deliver(); });
}

// A handler may end any subscription, its own included: each is looked up again before it is called. The peaks are
// taken once for all handlers, before the pending flag is cleared: a block measured in between comes with the next
// delivery, never lost.
void TrackMeterRelay::deliver() {
    struct Peaks {
        Uuid trackID;
        float left;
        float right;
    };
    std::vector<Peaks> peaks;
    for (const auto& [trackID, cell] : cells_) peaks.push_back({trackID, cell->left.take(), cell->right.take()});
    pending_.store(false, std::memory_order_release);
    std::vector<std::uint64_t> subscribers;
    for (const auto& [id, handler] : handlers_) subscribers.push_back(id);
    for (const auto id : subscribers)
        for (const auto& track : peaks) {
            if (!active_) return;
            const auto found = handlers_.find(id);
            if (found == handlers_.end()) break;
            const auto handler = found->second;
            (*handler)(track.trackID, track.left, track.right);
        }
}

}  // namespace OrvantaAPI
