#pragma once
// ClipTable: the timeline's clip store, its clips by id, in one contiguous table (open addressing with
// linear probing). A store of a hundred thousand clips is filled and emptied on every project load and
// looked up by id on every edit: a table of nodes costs an allocation per clip and cache misses on the
// way to it, this one a probe of neighbouring slots.
//
// Each slot holds an id and its clip; an empty slot holds no clip (a stored clip is never null). Removal
// shifts the later slots of its run back, so no slot is ever marked deleted. Iteration walks the slots:
// its order is not defined, and any insertion or removal invalidates iterators.

#include "TimelineKit/ClipModel.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace TimelineKit {

class ClipTable {
public:
    using Entry = std::pair<Uuid, std::shared_ptr<ClipModel>>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const { return *slot_; }
        pointer operator->() const { return slot_; }
        const_iterator& operator++() {
            ++slot_;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class ClipTable;
        const_iterator(const Entry* slot, const Entry* end) : slot_(slot), end_(end) { skipEmpty(); }
        void skipEmpty() {
            while (slot_ != end_ && !slot_->second) ++slot_;
        }
        const Entry* slot_ = nullptr;
        const Entry* end_ = nullptr;
    };
    using iterator = const_iterator;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

    /// The clip stored under `id`; null when there is none.
    const std::shared_ptr<ClipModel>& find(const Uuid& id) const;
    /// Stores `clip` (not null) under its id; gives back the clip stored there before, or null.
    std::shared_ptr<ClipModel> put(std::shared_ptr<ClipModel> clip);
    /// Takes the clip stored under `id` out of the table; null when there was none.
    std::shared_ptr<ClipModel> take(const Uuid& id);
    /// Lets go of every clip; the room stays for the next fill.
    void clear();
    /// Room for `count` clips without growing again.
    void reserve(std::size_t count);

private:
    std::size_t home(const Uuid& id) const;
    /// The slot holding `id`, or the empty slot where it would go.
    std::size_t probe(const Uuid& id) const;
    void grow(std::size_t capacity);

    std::vector<Entry> slots_;  // a power of two long, or empty
    std::size_t size_ = 0;
};

}  // namespace TimelineKit
