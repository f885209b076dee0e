#pragma once
// KeptConnections: connections to a changing set of shared objects, kept from one pass over the set to
// the next. An object still there keeps its connections, one that appeared is connected, one that went is
// let go: a pass over 100,000 clips where one changed makes one connection, not 100,000.
//
// An object is known by its address while it lives (a weak reference tells a new object at a reused
// address from the old one). Main executor only, like the signals it connects to.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Core/ScopedConnection.h"

namespace OrvantaAPI {

class KeptConnections {
public:
    using Connections = std::vector<Platform::Core::ScopedConnection>;

    /// Starts a pass: objects not kept before `endPass` are let go then.
    void beginPass() { ++pass_; }
    /// Keeps `object` connected; `connect(Connections&)` makes its connections when it has none yet.
    template <typename Object, typename Connect>
    void keep(const std::shared_ptr<Object>& object, Connect&& connect) {
        if (!object) return;
        auto& entry = entries_[object.get()];
        if (entry.object.expired()) {
            entry.connections.clear();
            entry.object = object;
            connect(entry.connections);
        }
        entry.pass = pass_;
    }
    /// Lets go of every object the pass did not keep.
    void endPass() {
        std::erase_if(entries_, [this](const auto& item) { return item.second.pass != pass_; });
    }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const void> object;
        Connections connections;
        std::uint64_t pass = 0;
    };
    std::unordered_map<const void*, Entry> entries_;
    std::uint64_t pass_ = 0;
};

}  // namespace OrvantaAPI
