#pragma once
// RGASequence: a replicated growable array. Every element is named by a CRDTIdentifier and inserted after
// another element (or at the front); sites that apply the same inserts and deletes, in any order that
// delivers each insert after its parent, end with the same sequence.
//
// Integration is classic RGA: from the parent (or the front), pass every element whose identifier is
// greater than the new one, which passes greater siblings together with their descendants (a descendant
// is always greater than its ancestor), and place the new element before the first smaller one.
// An insert whose parent has not arrived yet is held and integrated when the parent arrives; a delete of
// an element that has not arrived yet is held likewise. Deleted elements stay as tombstones: they keep
// their place and still serve as parents.
//
// The order is kept in a list of chunks (each a few hundred identifiers with its count of live ones), so
// inserts after a known parent and positional lookups cost a chunk scan, not a pass over the history.
// Not thread-safe: one user at a time.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CollaborationKit/CRDTTypes.h"

namespace CollaborationKit {

template <class Value>
class RGASequence {
public:
    struct Element {
        CRDTIdentifier id;
        Value value;
    };

    RGASequence() = default;
    RGASequence(const RGASequence&) = delete;
    RGASequence& operator=(const RGASequence&) = delete;

    /// Adds an element; an identifier seen before (live, deleted or held) changes nothing.
    void insert(const CRDTIdentifier& id, const std::optional<CRDTIdentifier>& afterID, Value value) {
        if (nodes_.contains(id)) return;
        if (afterID && !nodes_.contains(*afterID)) {
            waitingForParent_[*afterID].push_back(Held{id, afterID, std::move(value)});
            ++heldInserts_;
            return;
        }
        std::vector<Held> work;
        work.push_back(Held{id, afterID, std::move(value)});
        while (!work.empty()) {
            Held next = std::move(work.back());
            work.pop_back();
            if (nodes_.contains(next.id)) continue;
            integrate(next.id, next.afterID, std::move(next.value));
            if (auto children = waitingForParent_.find(next.id); children != waitingForParent_.end()) {
                heldInserts_ -= children->second.size();
                for (auto& child : children->second) work.push_back(std::move(child));
                waitingForParent_.erase(children);
            }
        }
    }

    /// Turns the element into a tombstone (held until the element arrives when it is not known yet).
    void remove(const CRDTIdentifier& id) {
        auto found = nodes_.find(id);
        if (found == nodes_.end()) {
            deletesBeforeInsert_.insert(id);
            return;
        }
        tombstone(*found->second);
    }

    /// Live elements.
    std::size_t count() const { return live_; }
    /// Every integrated element, tombstones included.
    std::size_t totalCount() const { return nodes_.size(); }
    /// Inserts and deletes still waiting for the element they name.
    std::size_t heldCount() const { return heldInserts_ + deletesBeforeInsert_.size(); }
    bool contains(const CRDTIdentifier& id) const { return nodes_.contains(id); }
    bool isDeleted(const CRDTIdentifier& id) const {
        auto found = nodes_.find(id);
        return found != nodes_.end() && found->second->isDeleted;
    }

    std::vector<Element> liveElements() const {
        std::vector<Element> out;
        out.reserve(live_);
        for (const Chunk& chunk : chunks_)
            for (const Node* node : chunk.items)
                if (!node->isDeleted) out.push_back(Element{node->id, *node->value});
        return out;
    }

    /// The live element at 0-based `index`; nothing when the index is negative or past the end.
    std::optional<Element> element(std::int64_t index) const {
        const Node* node = liveNodeAt(index);
        if (!node) return std::nullopt;
        return Element{node->id, *node->value};
    }
    /// The identifier of the live element at `index` (what a local insert after it names as its parent).
    std::optional<CRDTIdentifier> identifier(std::int64_t index) const {
        const Node* node = liveNodeAt(index);
        if (!node) return std::nullopt;
        return node->id;
    }

private:
    struct Chunk;
    using ChunkIterator = typename std::list<Chunk>::iterator;
    struct Node {
        CRDTIdentifier id;
        std::optional<CRDTIdentifier> afterID;
        std::optional<Value> value;
        bool isDeleted = false;
        ChunkIterator chunk;
    };
    struct Chunk {
        std::vector<Node*> items;
        std::size_t live = 0;
    };
    struct Held {
        CRDTIdentifier id;
        std::optional<CRDTIdentifier> afterID;
        Value value;
    };
    static constexpr std::size_t chunkCapacity = 512;

    const Node* liveNodeAt(std::int64_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= live_) return nullptr;
        auto remaining = static_cast<std::size_t>(index);
        for (const Chunk& chunk : chunks_) {
            if (remaining >= chunk.live) {
                remaining -= chunk.live;
                continue;
            }
            for (const Node* node : chunk.items) {
                if (node->isDeleted) continue;
                if (remaining == 0) return node;
                --remaining;
            }
        }
        return nullptr;
    }

    void integrate(const CRDTIdentifier& id, const std::optional<CRDTIdentifier>& afterID, Value value) {
        if (chunks_.empty()) chunks_.emplace_back();
        ChunkIterator chunk = chunks_.begin();
        std::size_t position = 0;
        if (afterID) {
            const Node& parent = *nodes_.at(*afterID);
            chunk = parent.chunk;
            position = indexIn(*chunk, &parent) + 1;
        }
        // Pass every element greater than the new one: greater siblings and their descendants.
        while (true) {
            if (position == chunk->items.size()) {
                auto next = std::next(chunk);
                if (next == chunks_.end()) break;
                chunk = next;
                position = 0;
                continue;
            }
            if (chunk->items[position]->id < id) break;
            ++position;
        }
        auto node = std::make_unique<Node>(Node{id, afterID, std::move(value), false, chunk});
        Node* raw = node.get();
        nodes_.emplace(id, std::move(node));
        chunk->items.insert(chunk->items.begin() + static_cast<std::ptrdiff_t>(position), raw);
        ++chunk->live;
        ++live_;
        if (chunk->items.size() > 2 * chunkCapacity) split(chunk);
        if (deletesBeforeInsert_.erase(id)) tombstone(*raw);
    }

    void tombstone(Node& node) {
        if (node.isDeleted) return;
        node.isDeleted = true;
        node.value.reset();
        --node.chunk->live;
        --live_;
    }

    static std::size_t indexIn(const Chunk& chunk, const Node* node) {
        for (std::size_t i = 0; i < chunk.items.size(); ++i)
            if (chunk.items[i] == node) return i;
        return chunk.items.size();
    }

    void split(ChunkIterator chunk) {
        auto second = chunks_.emplace(std::next(chunk));
        const auto half = static_cast<std::ptrdiff_t>(chunk->items.size() / 2);
        second->items.assign(chunk->items.begin() + half, chunk->items.end());
        chunk->items.erase(chunk->items.begin() + half, chunk->items.end());
        for (Node* moved : second->items) {
            moved->chunk = second;
            if (!moved->isDeleted) {
                ++second->live;
                --chunk->live;
            }
        }
    }

    std::list<Chunk> chunks_;
    std::unordered_map<CRDTIdentifier, std::unique_ptr<Node>> nodes_;
    std::unordered_map<CRDTIdentifier, std::vector<Held>> waitingForParent_;
    std::unordered_set<CRDTIdentifier> deletesBeforeInsert_;
    std::size_t heldInserts_ = 0;
    std::size_t live_ = 0;
};

}  // namespace CollaborationKit
