#pragma once
// The link between a Signal and one slot. Destroying (or reassigning) the connection disconnects the
// slot; `release()` gives the slot up to the signal for the signal's whole life instead.
// Like Signal itself, used on one thread (the main executor).

#include <memory>
#include <utility>

namespace Platform::Core {

namespace detail {
class SlotBase {
public:
    virtual ~SlotBase() = default;
    bool isConnected() const { return connected_; }
    /// Marks the slot dead (a delivery in progress skips it) and removes it from its signal.
    void disconnect() {
        if (!std::exchange(connected_, false)) return;
        removeFromSignal();
    }

protected:
    void markDisconnected() { connected_ = false; }

private:
    virtual void removeFromSignal() = 0;
    bool connected_ = true;
};
}  // namespace detail

class [[nodiscard]] ScopedConnection {
public:
    ScopedConnection() = default;
    explicit ScopedConnection(std::weak_ptr<detail::SlotBase> slot) : slot_(std::move(slot)) {}
    ScopedConnection(ScopedConnection&& other) noexcept = default;
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { disconnect(); }

    /// Disconnects the slot; does nothing when already disconnected or the signal is gone.
    void disconnect() {
        if (auto slot = std::exchange(slot_, {}).lock()) slot->disconnect();
    }
    /// Keeps the slot connected for as long as the signal lives, and forgets it here.
    void release() { slot_.reset(); }
    bool isConnected() const {
        auto slot = slot_.lock();
        return slot && slot->isConnected();
    }

private:
    std::weak_ptr<detail::SlotBase> slot_;
};

}  // namespace Platform::Core
