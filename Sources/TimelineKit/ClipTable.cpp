#include "TimelineKit/ClipTable.h"

#include "Platform/Core/HugePages.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <functional>

namespace TimelineKit {
namespace {

// At most three quarters full: a linear probe then stays within a few neighbouring slots.
constexpr std::size_t fullNumerator = 3;
constexpr std::size_t fullDenominator = 4;
constexpr std::size_t smallestCapacity = 16;

const std::shared_ptr<ClipModel> noClip;

bool fits(std::size_t count, std::size_t capacity) { return count * fullDenominator <= capacity * fullNumerator; }

}  // namespace

std::size_t ClipTable::home(const Uuid& id) const {
    // Ids written by hand (tests, sample files) differ in a few bits: the product spreads them over the slots.
    const std::uint64_t spread = std::uint64_t{std::hash<Uuid>{}(id)} * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(spread >> (64 - std::countr_zero(slots_.size())));
}

std::size_t ClipTable::probe(const Uuid& id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home(id);
    while (slots_[at].second && slots_[at].first != id) at = (at + 1) & mask;
    return at;
}

const std::shared_ptr<ClipModel>& ClipTable::find(const Uuid& id) const {
    if (size_ == 0) return noClip;
    return slots_[probe(id)].second;
}

std::shared_ptr<ClipModel> ClipTable::put(std::shared_ptr<ClipModel> clip) {
    assert(clip && "the table stores clips, not their absence");
    if (!fits(size_ + 1, slots_.size())) grow(std::max(smallestCapacity, slots_.size() * 2));
    Entry& slot = slots_[probe(clip->id())];
    if (!slot.second) {
        slot.first = clip->id();
        ++size_;
    }
    return std::exchange(slot.second, std::move(clip));
}

std::shared_ptr<ClipModel> ClipTable::take(const Uuid& id) {
    if (size_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = probe(id);
    std::shared_ptr<ClipModel> taken = std::move(slots_[hole].second);
    if (!taken) return nullptr;
    --size_;
    // Later slots of the run move back into the hole unless that would put them before their home slot.
    for (std::size_t next = (hole + 1) & mask; slots_[next].second; next = (next + 1) & mask) {
        const std::size_t wanted = home(slots_[next].first);
        const bool homeAfterHole = ((next - wanted) & mask) < ((next - hole) & mask);
        if (homeAfterHole) continue;
        slots_[hole] = std::move(slots_[next]);
        hole = next;
    }
    return taken;
}

void ClipTable::clear() {
    // Released by address, not in the table's order: each clip's memory is then freed next to the one
    // freed before it, and the allocator hands out the same stretch in order to the clips made next.
    std::vector<std::shared_ptr<ClipModel>> released;
    released.reserve(size_);
    for (Entry& slot : slots_)
        if (slot.second) released.push_back(std::move(slot.second));
    std::ranges::sort(released, std::less<>{}, [](const auto& clip) { return clip.get(); });
    size_ = 0;
}

void ClipTable::reserve(std::size_t count) {
    if (fits(count, slots_.size())) return;
    std::size_t capacity = std::max(smallestCapacity, std::bit_ceil(count));
    while (!fits(count, capacity)) capacity *= 2;
    grow(capacity);
}

void ClipTable::grow(std::size_t capacity) {
    std::vector<Entry> fresh;
    fresh.reserve(capacity);
    // A large table is probed at random: on 2 MiB pages a probe misses the address cache far less often.
    Platform::Core::adviseHugePages(fresh.data(), capacity * sizeof(Entry));
    fresh.resize(capacity);
    std::vector<Entry> previous = std::exchange(slots_, std::move(fresh));
    for (Entry& entry : previous)
        if (entry.second) slots_[probe(entry.first)] = std::move(entry);
}

}  // namespace TimelineKit
