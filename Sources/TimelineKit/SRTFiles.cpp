// The file half of SRTManager: whole-file reading with a size limit and text decoding, atomic writing.

#include "TimelineKit/SRTManager.h"

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/RegularFile.h"
#include "TimelineKit/SubtitleTextDecoding.h"

#include <system_error>

namespace TimelineKit {

std::vector<SubtitleCue> SRTManager::importSRT(const std::filesystem::path& from) const {
    using Platform::Core::FileError;
    std::string bytes;
    try {
        bytes = Platform::Core::readRegularFile(from, maxFileBytes);
    } catch (const FileError& error) {
        // Just the size error is reworded, and it keeps its code so that callers can still test
        // for it; other read errors pass through unchanged.
        if (error.code() != std::errc::file_too_large) throw;
        throw FileError("Cannot import the SubRip file \"" + from.string() + "\": it is larger than 64 MiB.", from,
                        error.code());
    }
    const auto text = decodeSubtitleText(bytes);
    if (!text)
        throw FileError(
            "Cannot import the SubRip file \"" + from.string() + "\": it is not UTF-8, UTF-16 or UTF-32 text.", from);
    // parseSRT works on views into the decoded text, but the cues it returns hold their own
    // copies, so the buffer may go when this call ends.
    return parseSRT(*text);
}

void SRTManager::exportSRT(const std::vector<SubtitleCue>& cues, const std::filesystem::path& to) const {
    // The whole text is built before the write begins, so a failure while formatting never reaches
    // the file.
    Platform::Core::AtomicFile::write(to, formatSRT(cues));
}

}  // namespace TimelineKit
