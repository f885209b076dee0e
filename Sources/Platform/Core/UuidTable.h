#pragma once
// UuidTable: values by id in one contiguous table (open addressing with linear probing). Tables that hold an
// entry for each of a hundred thousand clips and are looked up once per clip on every rebuild: a table of
// nodes costs an allocation per entry and cache misses on the way to it, this one a probe of neighbouring
// slots.
//
// A slot is empty when its value tests false (a null pointer, an empty list): such a value is never stored,
// and a value `change` leaves empty is taken out. Removal shifts the later slots of its run back, so no slot
// is ever marked deleted. Iteration walks the slots: its order is not defined, and any insertion or removal
// invalidates iterators.

#include "Platform/Core/HugePages.h"
#include "Platform/Core/Uuid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace Platform::Core {

template <typename Value>
class UuidTable {
public:
    using Entry = std::pair<Uuid, Value>;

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
        friend class UuidTable;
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

    /// The value stored under `id`; an empty value when there is none.
    const Value& find(const Uuid& id) const {
        if (size_ == 0) return none();
        return slots_[probe(id)].second;
    }
    /// Calls `edit` with the value stored under `id`, in place; a value it leaves empty is taken out (left in
    /// its slot, it would read as free and hide the entries probed past it). False when none is stored.
    template <typename Change>
    bool change(const Uuid& id, Change&& edit) {
        if (size_ == 0) return false;
        const std::size_t at = probe(id);
        if (!slots_[at].second) return false;
        edit(slots_[at].second);
        if (!slots_[at].second) removeAt(at);
        return true;
    }
    /// Stores `value` (not empty) under `id`; gives back the value stored there before, or an empty one.
    Value put(const Uuid& id, Value value) {
        assert(value && "an empty value marks an empty slot");
        if (!fits(size_ + 1, slots_.size())) grow(std::max(smallestCapacity, slots_.size() * 2));
        Entry& slot = slots_[probe(id)];
        if (!slot.second) {
            slot.first = id;
            ++size_;
        }
        return std::exchange(slot.second, std::move(value));
    }
    /// Takes the value stored under `id` out of the table; an empty value when there was none.
    Value take(const Uuid& id) {
        if (size_ == 0) return Value{};
        const std::size_t at = probe(id);
        Value taken = std::exchange(slots_[at].second, Value{});
        if (taken) removeAt(at);
        return taken;
    }
    /// Takes every value out, in the table's order; the room stays for the next fill.
    std::vector<Value> takeAll() {
        std::vector<Value> taken;
        taken.reserve(size_);
        for (Entry& slot : slots_)
            if (slot.second) {
                taken.push_back(std::move(slot.second));
                slot.second = Value{};
            }
        size_ = 0;
        return taken;
    }
    /// Room for `count` values without growing again.
    void reserve(std::size_t count) {
        if (fits(count, slots_.size())) return;
        std::size_t capacity = std::max(smallestCapacity, std::bit_ceil(count));
        while (!fits(count, capacity)) capacity *= 2;
        grow(capacity);
    }

private:
    // At most three quarters full: a linear probe then stays within a few neighbouring slots.
    static constexpr std::size_t fullNumerator = 3;
    static constexpr std::size_t fullDenominator = 4;
    static constexpr std::size_t smallestCapacity = 16;

    static const Value& none() {
        static const Value empty{};
        return empty;
    }
    static bool fits(std::size_t count, std::size_t capacity) {
        return count * fullDenominator <= capacity * fullNumerator;
    }

    std::size_t home(const Uuid& id) const {
        // Ids written by hand (tests, sample files) differ in a few bits: the product spreads them over the slots.
        const std::uint64_t spread = std::uint64_t{std::hash<Uuid>{}(id)} * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(spread >> (64 - std::countr_zero(slots_.size())));
    }
    /// Empties the slot `hole` held: later slots of its run move back into the hole unless that would put them
    /// before their home slot.
    void removeAt(std::size_t hole) {
        const std::size_t mask = slots_.size() - 1;
        slots_[hole].second = Value{};
        --size_;
        for (std::size_t next = (hole + 1) & mask; slots_[next].second; next = (next + 1) & mask) {
            const std::size_t wanted = home(slots_[next].first);
            const bool homeAfterHole = ((next - wanted) & mask) < ((next - hole) & mask);
            if (homeAfterHole) continue;
            slots_[hole] = std::move(slots_[next]);
            slots_[next].second = Value{};
            hole = next;
        }
    }
    /// The slot holding `id`, or the empty slot where it would go.
    std::size_t probe(const Uuid& id) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = home(id);
        while (slots_[at].second && slots_[at].first != id) at = (at + 1) & mask;
        return at;
    }
    void grow(std::size_t capacity) {
        std::vector<Entry> fresh;
        fresh.reserve(capacity);
        // A large table is probed at random: on 2 MiB pages a probe misses the address cache far less often.
        adviseHugePages(fresh.data(), capacity * sizeof(Entry));
        fresh.resize(capacity);
        std::vector<Entry> previous = std::exchange(slots_, std::move(fresh));
        for (Entry& entry : previous)
            if (entry.second) slots_[probe(entry.first)] = std::move(entry);
    }

    std::vector<Entry> slots_;  // a power of two long, or empty
    std::size_t size_ = 0;
};

}  // namespace Platform::Core
