#pragma once
// ClipTable: the timeline's clip store, its clips by id, in one contiguous table (a `UuidTable`). A store of a
// hundred thousand clips is filled and emptied on every project load and looked up by id on every edit.
// A stored clip is never null. Iteration order is not defined, and any insertion or removal invalidates
// iterators.

#include "Platform/Core/UuidTable.h"
#include "TimelineKit/ClipModel.h"

#include <cstddef>
#include <memory>

namespace TimelineKit {

class ClipTable {
    using Table = Platform::Core::UuidTable<std::shared_ptr<ClipModel>>;

public:
    using Entry = Table::Entry;
    using const_iterator = Table::const_iterator;
    using iterator = const_iterator;

    std::size_t size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }
    const_iterator begin() const { return table_.begin(); }
    const_iterator end() const { return table_.end(); }

    /// The clip stored under `id`; null when there is none.
    const std::shared_ptr<ClipModel>& find(const Uuid& id) const { return table_.find(id); }
    /// Stores `clip` (not null) under its id; gives back the clip stored there before, or null.
    std::shared_ptr<ClipModel> put(std::shared_ptr<ClipModel> clip) {
        const Uuid id = clip->id();
        return table_.put(id, std::move(clip));
    }
    /// Takes the clip stored under `id` out of the table; null when there was none.
    std::shared_ptr<ClipModel> take(const Uuid& id) { return table_.take(id); }
    /// Lets go of every clip; the room stays for the next fill.
    void clear();
    /// Room for `count` clips without growing again.
    void reserve(std::size_t count) { table_.reserve(count); }

private:
    Table table_;
};

}  // namespace TimelineKit
