/*
 * Reads a file's "timecode" tag from its metadata, asking the streams before the container.
 */
#include "Platform/Media/StartTimecode.h"

#include "Platform/Media/Internal/InputFile.h"

namespace Platform::Media {

std::string startTimecode(const std::filesystem::path& path) {
    const Internal::InputContextHandle input = Internal::openLocalInput(path);
    const AVFormatContext& container = *input.get();
    // Lowest index wins: with tags on streams 1 and 3, stream 1 answers.
    for (unsigned i = 0; i < container.nb_streams; ++i)
        if (const AVDictionaryEntry* tag = av_dict_get(container.streams[i]->metadata, "timecode", nullptr, 0))
            return tag->value;
    const AVDictionaryEntry* tag = av_dict_get(container.metadata, "timecode", nullptr, 0);
    // Copied into the string before `input` is released.
    return tag ? tag->value : "";
}

}  // namespace Platform::Media
