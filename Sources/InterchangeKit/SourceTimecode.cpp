/*
 * Reads a media file's start timecode as a time and shifts clip sources by such starts, from
 * timecode counting to counting from the file's first frame. The caller supplies the starts as a
 * map by asset id.
 */
#include "InterchangeKit/SourceTimecode.h"

#include "InterchangeKit/Timecode.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;

std::optional<Rational> sourceTimecodeStart(std::string_view startTimecode, const Rational& rate,
                                            const std::optional<Rational>& mediaRate) {
    if (startTimecode.empty()) return std::nullopt;
    const bool dropFrame = startTimecode.find(';') != std::string_view::npos;
    // The list's rate has priority. "01:00:00:40" fails at 25 because frame 40 does not exist
    // there, then reads at a media rate of 50 as 3600.8 s.
    for (const auto& candidate : {std::optional<Rational>(rate), mediaRate}) {
        if (!candidate || !candidate->isValid()) continue;
        try {
            return parseTimecode(startTimecode, *candidate, dropFrame);
        } catch (const TimecodeError&) {
            // A frame number beyond this rate's: the media's own rate may read it.
        }
    }
    return std::nullopt;
}

void countSourcesFromFileStart(ProjectModel::Sequence& sequence,
                               const std::map<Platform::Core::Uuid, Rational>& starts) {
    for (auto& track : sequence.tracks)
        for (auto& clip : track.clips) {
            const auto start = starts.find(clip.sourceAssetID);
            if (start == starts.end() || clip.sourceIn < start->second) continue;
            // Both ends are computed and checked before either is stored, so a clip moves whole or
            // not at all and keeps its length: with a start of 3600, 3605 to 3609 becomes 5 to 9.
            const Rational in = clip.sourceIn - start->second, out = clip.sourceOut - start->second;
            if (!in.isValid() || !out.isValid()) continue;
            clip.sourceIn = in;
            clip.sourceOut = out;
        }
}

}  // namespace InterchangeKit
