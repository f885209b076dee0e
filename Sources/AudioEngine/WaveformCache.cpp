/*
 * Stores waveform overviews in a map, with optional files behind it. A lookup tries the map, then
 * decodes the file and keeps the result in the map; a store fills the map first and then attempts
 * the file. Both sides identify an overview by the normalized path and the resolution, and the
 * file name is derived from the hash of that key. The public operations that touch the map hold
 * the one mutex throughout.
 */
#include "AudioEngine/WaveformCache.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

namespace AudioEngine {

namespace {

static_assert(std::endian::native == std::endian::little, "the waveform file is written in native byte order");

template <class T>
void put(std::string& bytes, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// Reads one value from the front of the view and advances past it; when too few bytes remain, both
// the view and the value stay as they were.
template <class T>
bool take(std::string_view& bytes, T& value) {
    if (bytes.size() < sizeof(T)) return false;
    std::memcpy(&value, bytes.data(), sizeof(T));
    bytes.remove_prefix(sizeof(T));
    return true;
}

// Makes different spellings of a path share one key: "a/../b.wav" and "b.wav" give the same name.
// The normalization is purely textual, so symbolic links are not resolved, and if no absolute path
// can be formed the path is used as given.
std::string keyName(const std::filesystem::path& url) {
    std::error_code error;
    const auto full = std::filesystem::absolute(url, error);
    return (error ? url : full).lexically_normal().string();
}

}  // namespace

std::size_t WaveformCache::KeyHash::operator()(const Key& key) const noexcept {
    return std::hash<std::string>()(key.url) ^ (std::hash<int>()(key.samplesPerSecond) * 0x9e3779b97f4a7c15ULL);
}

WaveformCache::WaveformCache(std::optional<std::filesystem::path> diskDirectory)
    : directory_(std::move(diskDirectory)) {
    if (directory_) {
        std::error_code ignored;
        std::filesystem::create_directories(*directory_, ignored);
    }
}

// Takes no lock, because the callers below already hold the mutex, which is not recursive; the
// directory it reads is set only in the constructor.
std::optional<std::filesystem::path> WaveformCache::diskFile(const std::filesystem::path& url,
                                                             int samplesPerSecond) const {
    if (!directory_) return std::nullopt;
    const std::uint64_t hash = KeyHash()(Key{keyName(url), samplesPerSecond});
    return *directory_ / ("waveform_" + std::to_string(hash) + ".bin");
}

std::optional<std::string> WaveformCache::encode(const WaveformData& data) {
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (data.samples.size() > limit) return std::nullopt;
    std::string bytes;
    put<std::int32_t>(bytes, data.channelCount);
    put<std::int32_t>(bytes, data.sampleRate);
    // One row is written per entry of samples, while decoding expects as many rows as the channel
    // count says, so the two must agree for the bytes to read back.
    for (const auto& row : data.samples) {
        // A sample takes 12 bytes (three 4-byte floats), so this keeps each row's byte size, not
        // just its count, within a signed 32-bit integer.
        if (row.size() > limit / 12) return std::nullopt;
        put<std::int32_t>(bytes, static_cast<std::int32_t>(row.size()));
        for (const auto& sample : row) {
            put(bytes, sample.minValue);
            put(bytes, sample.maxValue);
            put(bytes, sample.rmsValue);
        }
    }
    return bytes;
}

std::optional<WaveformData> WaveformCache::decode(std::string_view bytes) {
    WaveformData data;
    std::int32_t channels = 0, rate = 0;
    if (!take(bytes, channels) || !take(bytes, rate) || channels < 0) return std::nullopt;
    data.channelCount = channels;
    data.sampleRate = rate;
    for (std::int32_t k = 0; k < channels; ++k) {
        std::int32_t count = 0;
        // Checked before the row is allocated, so a corrupt count can't ask for huge memory: with
        // 30 bytes left, 30 / 12 = 2, and a count of 3 is refused. It also guarantees that the
        // reads in the loop below succeed, which is why their results are not tested.
        if (!take(bytes, count) || count < 0 || bytes.size() / 12 < static_cast<std::size_t>(count))
            return std::nullopt;
        std::vector<WaveformSample> row(static_cast<std::size_t>(count));
        for (auto& sample : row) {
            take(bytes, sample.minValue);
            take(bytes, sample.maxValue);
            take(bytes, sample.rmsValue);
        }
        data.samples.push_back(std::move(row));
    }
    return data;
}

WaveformCache::DataPtr WaveformCache::get(const std::filesystem::path& url, int samplesPerSecond) {
    std::lock_guard lock(mutex_);
    Key key{keyName(url), samplesPerSecond};
    if (const auto found = entries_.find(key); found != entries_.end()) return found->second;
    const auto file = diskFile(url, samplesPerSecond);
    if (!file) return nullptr;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto data = decode(bytes);
    // A failed decode leaves no entry behind, so the next call tries the file again.
    if (!data) return nullptr;
    auto shared = std::make_shared<const WaveformData>(std::move(*data));
    entries_[std::move(key)] = shared;
    return shared;
}

void WaveformCache::store(DataPtr data, const std::filesystem::path& url, int samplesPerSecond) {
    if (!data) return;
    std::lock_guard lock(mutex_);
    // The map is updated before any file work, so each early return below still leaves the
    // overview available from memory.
    entries_[Key{keyName(url), samplesPerSecond}] = data;
    const auto file = diskFile(url, samplesPerSecond);
    if (!file) return;
    const auto bytes = encode(*data);
    if (!bytes) return;
    // Written beside the final name and renamed: a reader never meets half a file.
    auto temporary = *file;
    temporary += ".tmp";
    {
        // The inner block closes the stream before the rename. Flushing inside it brings write
        // errors to light while the temporary file can still be discarded and the previous file
        // kept.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, *file, error);
    if (error) std::filesystem::remove(temporary, error);
}

void WaveformCache::invalidate(const std::filesystem::path& url) {
    std::lock_guard lock(mutex_);
    const std::string name = keyName(url);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->first.url != name) {
            ++it;
            continue;
        }
        // The file path is built from the entry's key, so this has to happen before the erase
        // destroys it.
        if (const auto file = diskFile(url, it->first.samplesPerSecond)) {
            std::error_code ignored;
            std::filesystem::remove(*file, ignored);
        }
        it = entries_.erase(it);
    }
}

void WaveformCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    if (!directory_) return;
    std::error_code ignored;
    std::filesystem::remove_all(*directory_, ignored);
    // The directory is made again because opening a file for writing does not create its parent,
    // and later stores rely on it.
    std::filesystem::create_directories(*directory_, ignored);
}

}  // namespace AudioEngine
