#pragma once
// Internal to Platform/Media: telling the end of a file from a file cut short, for readers asked to fail on
// damage. A read error other than the end of the file is damage; so is reaching the end, after reading a stream
// from its start, with fewer of its packets than the container's index lists (an MP4 or MOV cut short ends
// without an error when the cut falls between samples). The packets listed are the index's entries where it has
// them: a MOV counts PCM sound in single samples (its stated frame count), which are read a chunk to a packet.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/MediaError.h"

namespace Platform::Media::Internal {

/// Throws MediaError(decodingFailed) when `readResult` (a failed av_read_frame) means damage, as above.
/// `packetsRead` counts the stream's packets since its start; negative when the reader has sought since.
inline void refuseDamagedEnd(int readResult, const AVStream& stream, std::int64_t packetsRead, const std::string& what,
                             const std::filesystem::path& path) {
    if (readResult != AVERROR_EOF) check(readResult, MediaError::Kind::decodingFailed, "Cannot read " + what, path);
    const std::int64_t indexed = avformat_index_get_entries_count(&stream);
    const std::int64_t listed =
        indexed > 0 && stream.nb_frames > 0 ? std::min(indexed, stream.nb_frames) : stream.nb_frames;
    if (packetsRead >= 0 && listed > 0 && packetsRead < listed)
        throw MediaError(MediaError::Kind::decodingFailed,
                         "The file ends after " + std::to_string(packetsRead) + " of the " + std::to_string(listed) +
                             " packets its index lists: cannot read " + what,
                         path);
}

}  // namespace Platform::Media::Internal
