#pragma once
// ChunkedVector: a sequence read like a vector, held in blocks ("chunks") of a few hundred elements that copies
// share. Copying the sequence copies one pointer per chunk; changing an element copies only the chunk holding it,
// and only when another sequence shares that chunk. So a long list that is rebuilt after each edit (a track's
// clip records, its segments, its volume changes) costs what the edit changed: `replace` makes the chunks around
// the replaced elements anew and shares every other one with the list it was copied from, and two lists tell the
// chunks they share by identity (`sameChunk`) without comparing elements.
//
// A shared chunk is never changed: every writer copies it first, so lists on other threads that share it read
// it safely. A list itself is not safe to write from two threads at once, like a vector.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Platform::Core {

template <typename T>
class ChunkedVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using Chunk = std::vector<T>;
    /// The elements a chunk holds when made from many at once; a chunk grows to twice that before it is cut in two.
    static constexpr std::size_t chunkSize = 256;

private:
    template <bool Mutable>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Mutable, T&, const T&>;
        using pointer = std::conditional_t<Mutable, T*, const T*>;
        using List = std::conditional_t<Mutable, ChunkedVector, const ChunkedVector>;

        Iterator() = default;
        Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
        template <bool M = Mutable, typename = std::enable_if_t<!M>>
        Iterator(const Iterator<true>& other) : list_(other.list_), index_(other.index_) {}  // NOLINT: as a vector's

        reference operator*() const {
            if constexpr (Mutable) {
                return list_->mutableAt(index_);
            } else {
                // Walking in order stays in the chunk found last; only a jump searches for the chunk again.
                if (index_ < chunkBegin_ || index_ >= chunkEnd_) {
                    const std::size_t k = list_->chunkOf(index_);
                    chunk_ = list_->chunks_[k].get();
                    chunkBegin_ = list_->starts_[k];
                    chunkEnd_ = chunkBegin_ + chunk_->size();
                }
                return (*chunk_)[index_ - chunkBegin_];
            }
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }

        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        Iterator& operator--() {
            --index_;
            return *this;
        }
        Iterator operator--(int) {
            Iterator old = *this;
            --index_;
            return old;
        }
        Iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

        /// The element's place in the list.
        std::size_t index() const { return index_; }

    private:
        friend class ChunkedVector;
        friend class Iterator<!Mutable>;
        List* list_ = nullptr;
        std::size_t index_ = 0;
        mutable const Chunk* chunk_ = nullptr;
        mutable std::size_t chunkBegin_ = 0;
        mutable std::size_t chunkEnd_ = 0;
    };

public:
    using const_iterator = Iterator<false>;
    using iterator = Iterator<true>;

    ChunkedVector() = default;
    ChunkedVector(std::vector<T> elements) { appendElements(std::move(elements)); }  // NOLINT: written like a vector
    ChunkedVector(std::initializer_list<T> elements) : ChunkedVector(std::vector<T>(elements)) {}
    template <typename InputIt>
    ChunkedVector(InputIt first, InputIt last) : ChunkedVector(std::vector<T>(first, last)) {}

    std::size_t size() const { return starts_.empty() ? 0 : starts_.back(); }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t index) const {
        const std::size_t k = chunkOf(index);
        return (*chunks_[k])[index - starts_[k]];
    }
    const T& at(std::size_t index) const {
        if (index >= size()) throw std::out_of_range("ChunkedVector::at");
        return (*this)[index];
    }
    const T& front() const { return (*chunks_.front()).front(); }
    const T& back() const { return (*chunks_.back()).back(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    /// Writing through these copies the chunk first when another list shares it.
    T& operator[](std::size_t index) { return mutableAt(index); }
    T& front() { return mutableAt(0); }
    T& back() { return mutableAt(size() - 1); }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }

    void reserve(std::size_t) {}
    void clear() {
        chunks_.clear();
        starts_.clear();
    }
    void push_back(T value) { insert(end(), std::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
        return back();
    }
    iterator insert(const_iterator at, T value) {
        const std::size_t index = at.index_;
        std::vector<T> one;
        one.push_back(std::move(value));
        replace(index, index, std::move(one));
        return {this, index};
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const std::size_t index = first.index_;
        replace(index, last.index_, {});
        return {this, index};
    }

    /// Puts `with` in place of the elements [from, to): the chunks holding them are made anew (with at most the
    /// rest of those chunks around them), every other chunk stays shared.
    void replace(std::size_t from, std::size_t to, std::vector<T> with) {
        if (from == to && with.empty()) return;
        if (chunks_.empty()) {
            appendElements(std::move(with));
            return;
        }
        // Appending to a last chunk nobody shares: in place, as a vector grows.
        if (from == size() && to == from && chunks_.back().use_count() == 1 &&
            chunks_.back()->size() + with.size() <= 2 * chunkSize) {
            std::move(with.begin(), with.end(), std::back_inserter(*chunks_.back()));
            starts_.back() += with.size();
            return;
        }
        // The chunks [first, last) hold the replaced elements, or the place where `with` goes in.
        std::size_t first = from < size() ? chunkOf(from) : chunks_.size() - 1;
        if (from == starts_[first] && first > 0 && from == to) --first;  // appends to the chunk before
        std::size_t last = to > from ? chunkOf(to - 1) + 1 : first + 1;
        // A small remade piece takes a neighbour in, so that chunks do not dwindle edit after edit.
        const auto pieceSize = [&] { return starts_[last] - starts_[first] - (to - from) + with.size(); };
        if (pieceSize() < chunkSize / 4 && first > 0) --first;
        if (pieceSize() < chunkSize / 4 && last < chunks_.size()) ++last;
        std::vector<T> piece;
        piece.reserve(pieceSize());
        copyRange(piece, starts_[first], from);
        std::move(with.begin(), with.end(), std::back_inserter(piece));
        copyRange(piece, to, starts_[last]);
        std::vector<std::shared_ptr<Chunk>> made = cut(std::move(piece));
        chunks_.erase(chunks_.begin() + static_cast<difference_type>(first),
                      chunks_.begin() + static_cast<difference_type>(last));
        chunks_.insert(chunks_.begin() + static_cast<difference_type>(first), std::make_move_iterator(made.begin()),
                       std::make_move_iterator(made.end()));
        recount(first);
    }

    /// Appends the chunks [first, last) of `other`, shared.
    void appendChunks(const ChunkedVector& other, std::size_t first, std::size_t last) {
        if (starts_.empty()) starts_.push_back(0);
        for (std::size_t k = first; k < last; ++k) {
            chunks_.push_back(other.chunks_[k]);
            starts_.push_back(starts_.back() + chunks_.back()->size());
        }
    }
    /// Appends `elements` in chunks of their own.
    void appendElements(std::vector<T> elements) {
        if (elements.empty()) return;
        if (starts_.empty()) starts_.push_back(0);
        for (auto& chunk : cut(std::move(elements))) {
            starts_.push_back(starts_.back() + chunk->size());
            chunks_.push_back(std::move(chunk));
        }
    }

    /// Element by element; chunks both share at the same place are equal without a look.
    friend bool operator==(const ChunkedVector& a, const ChunkedVector& b) {
        if (a.size() != b.size()) return false;
        const auto [head, tail] = a.sharedHeadAndTail(b);
        return std::equal(a.begin() + static_cast<difference_type>(head), a.end() - static_cast<difference_type>(tail),
                          b.begin() + static_cast<difference_type>(head));
    }

    std::size_t chunkCount() const { return chunks_.size(); }
    /// Where chunk `k` starts in the list (chunkStart(chunkCount()) is the size).
    std::size_t chunkStart(std::size_t k) const { return starts_[k]; }
    /// The chunk holding element `index`.
    std::size_t chunkOf(std::size_t index) const {
        return static_cast<std::size_t>(std::upper_bound(starts_.begin() + 1, starts_.end(), index) - starts_.begin() -
                                        1);
    }
    const Chunk& chunk(std::size_t k) const { return *chunks_[k]; }
    /// True when chunk `k` of this list is the very chunk `otherK` of `other` (shared, not merely equal).
    bool sameChunk(std::size_t k, const ChunkedVector& other, std::size_t otherK) const {
        return chunks_[k] == other.chunks_[otherK];
    }
    /// How many leading and trailing elements this list and `other` hold in shared chunks at the same places.
    std::pair<std::size_t, std::size_t> sharedHeadAndTail(const ChunkedVector& other) const {
        std::size_t head = 0;
        while (head < chunks_.size() && head < other.chunks_.size() && chunks_[head] == other.chunks_[head]) ++head;
        std::size_t tail = 0;
        while (tail < chunks_.size() - head && tail < other.chunks_.size() - head &&
               chunks_[chunks_.size() - 1 - tail] == other.chunks_[other.chunks_.size() - 1 - tail])
            ++tail;
        return {starts_.empty() ? 0 : starts_[head], starts_.empty() ? 0 : size() - starts_[chunks_.size() - tail]};
    }

private:
    T& mutableAt(std::size_t index) {
        const std::size_t k = chunkOf(index);
        if (chunks_[k].use_count() > 1) chunks_[k] = std::make_shared<Chunk>(*chunks_[k]);
        return (*chunks_[k])[index - starts_[k]];
    }
    void copyRange(std::vector<T>& into, std::size_t from, std::size_t to) const {
        for (std::size_t k = from < to ? chunkOf(from) : chunks_.size(); k < chunks_.size() && starts_[k] < to; ++k) {
            const Chunk& chunk = *chunks_[k];
            const std::size_t begin = std::max(from, starts_[k]) - starts_[k];
            const std::size_t end = std::min(to, starts_[k + 1]) - starts_[k];
            into.insert(into.end(), chunk.begin() + static_cast<difference_type>(begin),
                        chunk.begin() + static_cast<difference_type>(end));
        }
    }
    // `elements` in chunks of at most twice chunkSize, of about chunkSize each.
    static std::vector<std::shared_ptr<Chunk>> cut(std::vector<T> elements) {
        std::vector<std::shared_ptr<Chunk>> chunks;
        if (elements.empty()) return chunks;
        if (elements.size() <= 2 * chunkSize) {
            chunks.push_back(std::make_shared<Chunk>(std::move(elements)));
            return chunks;
        }
        const std::size_t count = elements.size() / chunkSize;
        for (std::size_t c = 0; c < count; ++c) {
            const std::size_t begin = elements.size() * c / count, end = elements.size() * (c + 1) / count;
            chunks.push_back(std::make_shared<Chunk>(std::make_move_iterator(elements.begin() + begin),
                                                     std::make_move_iterator(elements.begin() + end)));
        }
        return chunks;
    }
    void recount(std::size_t from) {
        if (chunks_.empty()) {
            starts_.clear();
            return;
        }
        starts_.resize(chunks_.size() + 1);
        for (std::size_t k = from; k < chunks_.size(); ++k) starts_[k + 1] = starts_[k] + chunks_[k]->size();
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    /// starts_[k] is where chunk k starts; one more entry holds the size. Empty with no chunks.
    std::vector<std::size_t> starts_;
};

}  // namespace Platform::Core
