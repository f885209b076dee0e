#pragma once
// Bounds-checked reads of fixed-size records from the bytes of an ELF file (what SharedObjectFile shares
// between its readers).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace PluginKit::ElfRecords {

/// True when `size` bytes at `offset` lie inside `bytes`.
inline bool fits(const std::string& bytes, std::uint64_t offset, std::uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

/// Copies a record out of the file at `offset`, or nothing when it does not fit.
template <class T>
std::optional<T> recordAt(const std::string& bytes, std::uint64_t offset) {
    if (!fits(bytes, offset, sizeof(T))) return std::nullopt;
    T record;
    std::memcpy(&record, bytes.data() + offset, sizeof(T));
    return record;
}

}  // namespace PluginKit::ElfRecords
