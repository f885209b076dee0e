#pragma once
// A text written once into memory of its own and read-only from then on. Its pages belong to it alone: made
// read-only when it is finished and returned to the system (unmapped) when its last owner lets go, never
// handed back to the allocator for other data. So the kernel may take its pages by reference — a socket
// sending them without copying (Platform::Net::HttpServer) — and keep them for as long as it needs: nothing
// ever writes to them again, not even after the text is gone.
#include <cstddef>
#include <memory>
#include <string_view>

namespace Platform::Core {

class MappedText {
public:
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    std::string_view view() const { return {data_, size_}; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

    /// A finished text holding a copy of `text`.
    static std::shared_ptr<const MappedText> copyOf(std::string_view text);

private:
    friend class MappedTextWriter;
    MappedText(char* data, std::size_t size, std::size_t mapped) : data_(data), size_(size), mapped_(mapped) {}

    char* data_;
    std::size_t size_;
    std::size_t mapped_;
};

/// Fills a MappedText from start to end. The room grows as needed (the mapping is moved, not copied by hand);
/// a text of a size known roughly in advance is best begun with that much room. Throws std::bad_alloc when the
/// system refuses memory.
class MappedTextWriter {
public:
    explicit MappedTextWriter(std::size_t expectedSize = 0);
    ~MappedTextWriter();
    MappedTextWriter(const MappedTextWriter&) = delete;
    MappedTextWriter& operator=(const MappedTextWriter&) = delete;

    void append(std::string_view text) {
        if (text.size() > capacity_ - size_) grow(text.size());
        // An empty view may carry a null pointer, which memcpy must not be given.
        if (!text.empty()) __builtin_memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void append(char c) {
        if (size_ == capacity_) grow(1);
        data_[size_++] = c;
    }
    /// Room for `count` more bytes, to be filled by the caller before the next call and then kept with
    /// `commit(count)`.
    char* reserve(std::size_t count) {
        if (count > capacity_ - size_) grow(count);
        return data_ + size_;
    }
    void commit(std::size_t count) { size_ += count; }

    std::size_t size() const { return size_; }

    /// The text written, read-only from now on; the writer is empty afterwards (what is appended next goes to
    /// a text of its own).
    std::shared_ptr<const MappedText> finish();

private:
    void grow(std::size_t atLeast);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace Platform::Core
