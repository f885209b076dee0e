#pragma once
// A list of slots called synchronously, in connection order, by `emit`.
//
// Delivery walks the slot list in place and allocates nothing; slots may freely connect, disconnect
// (themselves or others) and emit again while being called, with these rules:
// - a slot disconnected during a delivery is not called afterwards in that delivery;
// - a slot connected during a delivery is first called by the next emit;
// - destroying the signal during a delivery ends it after the current slot.
// A slot's callable (and what it captured) lives until it is disconnected and no delivery is using it.
//
// Single-threaded by design: a signal, its connections and its slots belong to one thread, normally
// the main executor. Other threads post to the main executor instead of emitting.

#include "Platform/Core/ScopedConnection.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform::Core {

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (!list_) return;
        for (auto& slot : list_->slots) slot->detachFromSignal();
    }

    /// Connects `slot`; it stays connected while the returned connection lives (or after `release()`).
    ScopedConnection connect(Slot slot) {
        if (!list_) list_ = std::make_shared<SlotList>();
        auto entry = std::make_shared<Entry>(std::move(slot), list_);
        list_->slots.push_back(entry);
        return ScopedConnection(std::weak_ptr<detail::SlotBase>(entry));
    }

    /// Calls every connected slot with `args`.
    void emit(Args... args) const {
        // Held here, the list outlives a signal destroyed by one of its slots. While a delivery runs, slots
        // that disconnect stay in place (marked) and new ones go to the end, so the positions hold.
        if (!list_) return;
        const std::shared_ptr<SlotList> list = list_;
        const Delivery delivery(*list);
        const std::size_t count = list->slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            Entry& slot = *list->slots[i];
            if (slot.isConnected()) slot.function(args...);
        }
    }

    std::size_t slotCount() const {
        if (!list_) return 0;
        if (list_->deliveries == 0) return list_->slots.size();
        return static_cast<std::size_t>(std::count_if(list_->slots.begin(), list_->slots.end(),
                                                      [](const auto& slot) { return slot->isConnected(); }));
    }

private:
    struct Entry;
    struct SlotList {
        std::vector<std::shared_ptr<Entry>> slots;
        /// Deliveries running (nested emits count each); slots are taken out only when none runs.
        int deliveries = 0;
        bool holdsDisconnected = false;

        void removeDisconnected() {
            std::erase_if(slots, [](const auto& slot) { return !slot->isConnected(); });
            holdsDisconnected = false;
        }
    };
    /// Marks a delivery for its whole run, also when a slot throws.
    class Delivery {
    public:
        explicit Delivery(SlotList& list) : list_(list) { ++list_.deliveries; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        ~Delivery() {
            if (--list_.deliveries == 0 && list_.holdsDisconnected) list_.removeDisconnected();
        }

    private:
        SlotList& list_;
    };
    struct Entry final : detail::SlotBase {
        Entry(Slot f, const std::shared_ptr<SlotList>& owner) : function(std::move(f)), list(owner) {}
        void detachFromSignal() { markDisconnected(); }
        void removeFromSignal() override {
            auto owner = list.lock();
            if (!owner) return;
            if (owner->deliveries > 0) {
                owner->holdsDisconnected = true;  // taken out when the delivery ends
                return;
            }
            std::erase_if(owner->slots, [this](const auto& slot) { return slot.get() == this; });
        }
        Slot function;
        std::weak_ptr<SlotList> list;
    };

    // Made by the first connection: most signals (one per clip of a large timeline) never get one.
    std::shared_ptr<SlotList> list_;
};

}  // namespace Platform::Core
