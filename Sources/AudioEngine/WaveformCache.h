#pragma once
// WaveformCache: keeps waveform overviews by file and resolution, so each is computed once. Always in
// memory; with a directory, also as a small file per overview there (read back on a memory miss).
//
// File layout, little-endian, no header: channel count (int32), buckets per second (int32), then per row
// its bucket count (int32) followed by that many (minimum, maximum, RMS) float32 triples. Files are
// written whole to a temporary file in the same directory and renamed into place; a missing, short or
// malformed file reads as absent, and bytes after the last row are ignored. Failures to create, write
// or delete files are not reported: the memory side still answers.
//
// Thread-safe: every operation takes one lock (file reads and writes happen under it).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AudioEngine/WaveformData.h"

namespace AudioEngine {

class WaveformCache {
public:
    using DataPtr = std::shared_ptr<const WaveformData>;

    /// Memory only without a directory; with one, creates it (errors ignored).
    explicit WaveformCache(std::optional<std::filesystem::path> diskDirectory = std::nullopt);

    /// The memory entry, else the file's contents (then also kept in memory), else nothing.
    DataPtr get(const std::filesystem::path& url, int samplesPerSecond);
    /// Keeps the overview (replacing any entry of the key) and, with a directory, writes its file.
    void store(DataPtr data, const std::filesystem::path& url, int samplesPerSecond);
    /// Forgets every entry of the file at any resolution (and deletes their files).
    void invalidate(const std::filesystem::path& url);
    /// Forgets everything; with a directory, leaves it existing and empty.
    void clear();

    /// The file an overview of the key is kept in; nothing without a directory.
    std::optional<std::filesystem::path> diskFile(const std::filesystem::path& url, int samplesPerSecond) const;
    /// The bytes of an overview as the file holds them; nothing when a count does not fit 32 bits.
    static std::optional<std::string> encode(const WaveformData& data);
    /// The overview the bytes hold; nothing when they are short or malformed.
    static std::optional<WaveformData> decode(std::string_view bytes);

    /// A file and a resolution, as the cache and its users key overviews.
    struct Key {
        std::string url;
        int samplesPerSecond = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

private:
    std::mutex mutex_;
    std::optional<std::filesystem::path> directory_;
    std::unordered_map<Key, DataPtr, KeyHash> entries_;
};

}  // namespace AudioEngine
