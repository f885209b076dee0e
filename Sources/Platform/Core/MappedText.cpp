/*
 * Writes a text into an anonymous private mapping that grows on demand, then passes that same
 * mapping to a read-only MappedText without copying it. The writer owns the pages until finish()
 * hands them over, and from then on the MappedText unmaps them. Capacities are whole pages,
 * because the calls that move, protect and release the memory work on pages.
 */
#include "Platform/Core/MappedText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "Platform/Core/HugePages.h"

namespace Platform::Core {

namespace {

std::size_t pageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t wholePages(std::size_t bytes) {
    const std::size_t page = pageSize();
    // Keeps the sum below from wrapping to a small size. With 4096-byte pages, 1 gives 4096, 4097
    // gives 8192 and 0 stays 0.
    if (bytes > SIZE_MAX - page) throw std::bad_alloc();
    return (bytes + page - 1) / page * page;
}

char* mapFresh(std::size_t bytes) {
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    // A large text fills tens of megabytes of fresh memory, many times faster on huge pages.
    adviseHugePages(data, bytes);
    return static_cast<char*>(data);
}

}  // namespace

MappedText::~MappedText() {
    if (mapped_ > 0) ::munmap(data_, mapped_);
}

std::shared_ptr<const MappedText> MappedText::copyOf(std::string_view text) {
    MappedTextWriter writer(text.size());
    writer.append(text);
    return writer.finish();
}

MappedTextWriter::MappedTextWriter(std::size_t expectedSize) {
    if (expectedSize > 0) grow(expectedSize);
}

MappedTextWriter::~MappedTextWriter() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

void MappedTextWriter::grow(std::size_t atLeast) {
    if (atLeast > SIZE_MAX / 2 - capacity_) throw std::bad_alloc();
    // Doubling keeps moves rare over many small appends, while a large request is met in full:
    // 4096 held and 10000 more asked make 14096, rounded up to 16384.
    const std::size_t capacity = wholePages(std::max(capacity_ * 2, capacity_ + atLeast));
    if (data_ == nullptr) {
        data_ = mapFresh(capacity);
        capacity_ = capacity;
        return;
    }
    void* moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    // A failed mremap leaves the old mapping in place, and the members still describe it, so the
    // destructor can release it.
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
    adviseHugePages(data_, capacity_);
}

std::shared_ptr<const MappedText> MappedTextWriter::finish() {
    // The room beyond the last whole page written goes back at once; the rest is made read-only.
    const std::size_t kept = size_ == 0 ? 0 : wholePages(size_);
    if (kept < capacity_) ::munmap(data_ + kept, capacity_ - kept);
    if (kept > 0) ::mprotect(data_, kept, PROT_READ);
    std::unique_ptr<MappedText> text(new MappedText(kept > 0 ? data_ : nullptr, size_, kept));
    // The text owns the pages now; clearing the members keeps the writer's destructor from
    // unmapping them.
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return text;
}

}  // namespace Platform::Core
