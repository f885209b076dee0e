#pragma once
// A list of slots called synchronously, in connection order, by `emit`.
//
// Delivery works on a copy of the slot list taken when `emit` starts, so slots may freely connect,
// disconnect (themselves or others) and emit again while being called, with these rules:
// - a slot disconnected during a delivery is not called afterwards in that delivery;
// - a slot connected during a delivery is first called by the next emit;
// - destroying the signal during a delivery ends it after the current slot.
// A slot's callable (and what it captured) lives until it is disconnected and no delivery is using it.
//
// Single-threaded by design: a signal, its connections and its slots belong to one thread, normally
// the main executor. Other threads post to the main executor instead of emitting.

#include "Platform/Core/ScopedConnection.h"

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
        for (auto& slot : list_->slots) slot->detachFromSignal();
    }

    /// Connects `slot`; it stays connected while the returned connection lives (or after `release()`).
    ScopedConnection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(std::move(slot), list_);
        list_->slots.push_back(entry);
        return ScopedConnection(std::weak_ptr<detail::SlotBase>(entry));
    }

    /// Calls every connected slot with `args`.
    void emit(Args... args) const {
        const auto snapshot = list_->slots;
        for (const auto& slot : snapshot) {
            if (slot->isConnected()) slot->function(args...);
        }
    }

    std::size_t slotCount() const { return list_->slots.size(); }

private:
    struct Entry;
    struct SlotList {
        std::vector<std::shared_ptr<Entry>> slots;
    };
    struct Entry final : detail::SlotBase {
        Entry(Slot f, const std::shared_ptr<SlotList>& owner) : function(std::move(f)), list(owner) {}
        void detachFromSignal() { markDisconnected(); }
        void removeFromSignal() override {
            auto owner = list.lock();
            if (!owner) return;
            std::erase_if(owner->slots, [this](const auto& slot) { return slot.get() == this; });
        }
        Slot function;
        std::weak_ptr<SlotList> list;
    };

    std::shared_ptr<SlotList> list_ = std::make_shared<SlotList>();
};

}  // namespace Platform::Core
