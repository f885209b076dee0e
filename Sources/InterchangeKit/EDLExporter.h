#pragma once
// EDLExporter: one sequence as a CMX 3600 edit decision list — a title line, the frame-code-mode line,
// an empty line, then one numbered event per clip of the first video track and the first audio track,
// in record order, each followed by comment lines naming the clip and its source file when the media
// bin knows them. The source range is the stretch of source the clip shows (in reverse too: it ends at
// the source in, see EventRetiming.h); a clip not at speed 1 gets an "M2" motion line with its source
// frames per second to 0.1 (000.0 a freeze, negative in reverse), whose entry timecode is the source in.
// The record range and source in are exact; the source range gives a reader the speed the line rounds.
// Sources count from their file's start timecode (`sourceTimecodeStarts`, see SourceTimecode.h).
// It builds text only (no file access) and never fails.
//
// Times become timecodes at the exporter's frame rate (exactly: frame n starts at n / rate). Drop-frame
// timecode, and the "FCM: DROP FRAME" line, are written only when asked for at 29.97 or 59.94; any
// other rate writes non-drop-frame whatever is asked. Text from outside cannot add lines: titles, clip
// names and paths lose their line breaks, and reels keep printable ASCII without spaces only. An asset
// keeps the reel it came with (`reelNames`, written whole even beyond 8 characters); any other gets one
// of at most 8 characters: the bin item's name without extension, spaces as "_", and when another asset
// holds that already a numbered variant ("Intervi1"), so that each asset keeps its own reel.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/MediaBinModel.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Sequence.h"

namespace InterchangeKit {

class EDLExporter {
public:
    /// The edit of an event: a cut, a dissolve of `frames`, or wipe `code` of `frames`.
    struct EDLEditType {
        enum class Kind { cut, dissolve, wipe };
        Kind kind = Kind::cut;
        std::int64_t code = 0;
        std::int64_t frames = 0;

        static EDLEditType cut() { return {}; }
        static EDLEditType dissolve(std::int64_t frames) { return {Kind::dissolve, 0, frames}; }
        static EDLEditType wipe(std::int64_t code, std::int64_t frames) { return {Kind::wipe, code, frames}; }
    };

    /// One event before numbering; times are seconds.
    struct EDLEvent {
        std::string reelName;        ///< written at least 8 wide
        std::string trackIndicator;  ///< "V" or "A" as this exporter builds them
        EDLEditType editType;
        CoreMediaPlus::Rational sourceIn, sourceOut, recordIn, recordOut;
        std::optional<std::string> clipName{};
        std::optional<std::string> sourceFile{};
        /// Source frames per second of a clip not played at speed 1, written on an "M2" line.
        std::optional<double> motionSpeed{};
    };

    EDLExporter(CoreMediaPlus::Rational frameRate, bool dropFrame) : frameRate(frameRate), dropFrame(dropFrame) {}

    /// A rate with a zero denominator is taken as 24 frames per second.
    CoreMediaPlus::Rational frameRate;
    bool dropFrame;
    /// The reels assets came with, by asset id (a list's own reels, read back by its importer).
    std::map<Platform::Core::Uuid, std::string> reelNames{};
    /// Where each asset's file begins on its source timecode, by asset id: written sources count from there.
    std::map<Platform::Core::Uuid, CoreMediaPlus::Rational> sourceTimecodeStarts{};

    /// The sequence's first video and audio tracks; a missing title stands for the sequence's name.
    std::string exportSequence(const ProjectModel::Sequence& sequence, const std::optional<std::string>& title,
                               const ProjectModel::MediaBinModel& bin) const;
    /// The project's first sequence with the project's bin; a missing title stands for the project's name.
    std::string exportProject(const ProjectModel::Project& project, const std::optional<std::string>& title) const;
    /// The text of `events`, numbered from 1 in the order given.
    std::string formatEDL(std::string_view title, const std::vector<EDLEvent>& events) const;

    /// True when the timecodes are written drop-frame (asked for, at a rate that has it).
    bool writesDropFrame() const;

private:
    CoreMediaPlus::Rational effectiveRate() const;
};

}  // namespace InterchangeKit
