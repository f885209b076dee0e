#pragma once
// ReadOnlyTracks: a list of tracks as a holder of a const timeline sees it — the timeline's own list, read in
// place, whose elements come out as `std::shared_ptr<const Track>`. Reading, watching (`changed` is const) and
// keeping a track work as on the list itself; a setter does not compile. Valid while the list it views lives
// and is not replaced (the timeline replaces a list when its tracks are added, removed or reordered).

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace TimelineKit {

template <class Track>
class ReadOnlyTracks {
    using Pointers = std::vector<std::shared_ptr<Track>>;

public:
    using value_type = std::shared_ptr<const Track>;
    using size_type = std::size_t;

    class iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<const Track>;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        iterator() = default;
        explicit iterator(typename Pointers::const_iterator at) : at_(at) {}

        value_type operator*() const { return *at_; }
        value_type operator[](difference_type offset) const { return at_[offset]; }
        const Track* operator->() const { return at_->get(); }

        iterator& operator++() { return ++at_, *this; }
        iterator operator++(int) { return iterator(at_++); }
        iterator& operator--() { return --at_, *this; }
        iterator operator--(int) { return iterator(at_--); }
        iterator& operator+=(difference_type offset) { return at_ += offset, *this; }
        iterator& operator-=(difference_type offset) { return at_ -= offset, *this; }
        friend iterator operator+(iterator it, difference_type offset) { return it += offset; }
        friend iterator operator+(difference_type offset, iterator it) { return it += offset; }
        friend iterator operator-(iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const iterator&, const iterator&) = default;
        friend auto operator<=>(const iterator&, const iterator&) = default;

    private:
        typename Pointers::const_iterator at_;
    };
    using const_iterator = iterator;

    explicit ReadOnlyTracks(const Pointers& tracks) : tracks_(&tracks) {}

    iterator begin() const { return iterator(tracks_->cbegin()); }
    iterator end() const { return iterator(tracks_->cend()); }
    size_type size() const { return tracks_->size(); }
    bool empty() const { return tracks_->empty(); }
    value_type operator[](size_type index) const { return (*tracks_)[index]; }
    value_type front() const { return tracks_->front(); }
    value_type back() const { return tracks_->back(); }

private:
    const Pointers* tracks_;
};

}  // namespace TimelineKit
