#pragma once
// The reply of GET "/timeline" in two halves: a plain copy of what the reply shows, taken on the main
// executor (a few words per clip, no JSON values), and its text, written from the copy on any thread. The
// text is what writing the same members as JSON values gives (keys in name order, numbers as the JSON
// writer writes them, "/" escaped), without building a value per clip first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/MappedText.h"
#include "Platform/Core/Uuid.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

struct TimelineReplyText;

/// Where one clip's text lies in a reply's text.
struct TimelineReplyClipSpan {
    Platform::Core::Uuid id;
    std::size_t offset = 0;
    std::size_t size = 0;

    friend bool operator==(const TimelineReplyClipSpan&, const TimelineReplyClipSpan&) = default;
};

struct TimelineReplyCopy {
    struct Clip {
        Platform::Core::Uuid id;
        Platform::Core::Uuid sourceAssetID;
        double startTime = 0;
        double duration = 0;
        double speed = 1;
        bool isEnabled = true;

        friend bool operator==(const Clip&, const Clip&) = default;
    };
    /// Consecutive clips of a track, in order: taken from the earlier reply's text of the track (its clips from
    /// `firstEarlierClip` on), or written from the track's `clips` (the next ones not written yet).
    struct ClipRun {
        std::size_t count = 0;
        bool fromEarlier = false;
        std::size_t firstEarlierClip = 0;

        friend bool operator==(const ClipRun&, const ClipRun&) = default;
    };
    struct Track {
        Platform::Core::Uuid id;
        std::vector<Clip> clips;
        /// This track's text in `earlier`, when the track shows the same clips as there: the text is taken
        /// from there and `clips` is left empty.
        std::string_view earlierText;
        /// When only a few of the track's clips changed since `earlier`: the clips in runs, `clips` holding only
        /// those written anew, and `earlierClips` the spans of the earlier reply's clips of the track. Empty
        /// otherwise: every clip is in `clips`.
        std::vector<ClipRun> runs;
        const std::vector<TimelineReplyClipSpan>* earlierClips = nullptr;

        friend bool operator==(const Track&, const Track&) = default;
    };
    struct Cue {
        Platform::Core::Uuid id;
        std::string text;
        double startTime = 0;
        double duration = 0;

        friend bool operator==(const Cue&, const Cue&) = default;
    };
    struct SubtitleTrack {
        Platform::Core::Uuid id;
        std::string name;
        std::vector<Cue> cues;

        friend bool operator==(const SubtitleTrack&, const SubtitleTrack&) = default;
    };
    double duration = 0;
    std::vector<Track> videoTracks;
    std::vector<Track> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;
    /// The reply whose track texts the tracks' `earlierText` point into, held while this copy is written.
    std::shared_ptr<const TimelineReplyText> earlier;

    friend bool operator==(const TimelineReplyCopy&, const TimelineReplyCopy&) = default;
};

/// A reply's text and where each track's text lies in it, with the revision of the clips it shows. After an edit,
/// a track whose clips did not change has the same text: the next reply copies those bytes instead of copying
/// the track's clips and writing them again.
struct TimelineReplyText {
    struct TrackSpan {
        Platform::Core::Uuid id;
        std::uint64_t clipsRevision = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        /// Where each clip's text lies, in the track's order; consecutive clips are one "," apart. When a few clips
        /// of the track change, the others' text is taken from here.
        std::vector<TimelineReplyClipSpan> clips;

        friend bool operator==(const TrackSpan&, const TrackSpan&) = default;
    };
    std::shared_ptr<const Platform::Core::MappedText> text;
    std::vector<TrackSpan> videoTracks;
    std::vector<TrackSpan> audioTracks;

    /// The track `id`'s span, whatever clips it showed; null when this reply has no such track.
    const TrackSpan* track(bool video, const Platform::Core::Uuid& id) const;
};

/// What the reply depends on, in a few words per track: the duration, each track's id and the revision of its
/// clips (which changes with any clip that arrives, leaves or has a field written, and never comes back in the
/// process), and the subtitle tracks in full. Equal revisions show the same reply.
struct TimelineReplyRevision {
    struct Track {
        Platform::Core::Uuid id;
        std::uint64_t clipsRevision = 0;

        friend bool operator==(const Track&, const Track&) = default;
    };
    double duration = 0;
    std::vector<Track> videoTracks;
    std::vector<Track> audioTracks;
    std::vector<TimelineReplyCopy::SubtitleTrack> subtitleTracks;

    friend bool operator==(const TimelineReplyRevision&, const TimelineReplyRevision&) = default;
};

/// Main executor only (they read the live model). The revision costs a few words per track; the copy a few
/// per clip of the tracks whose text `earlier` (a reply written before, or null) does not hold as they are now —
/// of a track where only a few clips changed since, those clips, a search among the others that reads a few of them,
/// and a pass over the earlier reply's spans of the track (no clip read).
TimelineReplyRevision timelineReplyRevision(const TimelineKit::TimelineModel& timeline);
TimelineReplyCopy copyForTimelineReply(const TimelineKit::TimelineModel& timeline,
                                       std::shared_ptr<const TimelineReplyText> earlier = nullptr);

/// The reply's JSON text, in memory of its own that the server sends by reference (MappedText.h). Throws when a
/// number is not finite or a text is not UTF-8, as the JSON writer does.
std::shared_ptr<const Platform::Core::MappedText> timelineReplyText(const TimelineReplyCopy& copy);

/// How many copies and texts of the reply this process has made. Requests that share one (a kept text, a text
/// in flight) count it once: tests read it to see that they did.
struct TimelineReplyWork {
    std::uint64_t copies = 0;
    std::uint64_t texts = 0;
};
TimelineReplyWork timelineReplyWorkDone();

/// The reply kept for the timeline as it was last asked for, at whatever revision; null before the first. Any
/// thread.
std::shared_ptr<const TimelineReplyText> keptTimelineReply();
/// The text kept for the timeline as it was last asked for, when that was at `revision`; null otherwise. While
/// the timeline shows the same, the text is handed out again instead of being copied and written anew. Any
/// thread.
std::shared_ptr<const Platform::Core::MappedText> keptTimelineReplyText(const TimelineReplyRevision& revision);
/// The text of `copy`, taken at `revision`, kept for the requests that find the timeline at the same revision.
/// Any thread. The request that writes it is the one of its flight (TimelineReplyFlight.h).
std::shared_ptr<const Platform::Core::MappedText> keepTimelineReplyText(TimelineReplyRevision revision,
                                                                        const TimelineReplyCopy& copy);

}  // namespace OrvantaAPI
