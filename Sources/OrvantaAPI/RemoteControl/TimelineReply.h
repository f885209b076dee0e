#pragma once
// The reply of GET "/timeline" in two halves: a plain copy of what the reply shows, taken on the main
// executor (a few words per clip, no JSON values), and its text, written from the copy on any thread. The
// text is what writing the same members as JSON values gives (keys in name order, numbers as the JSON
// writer writes them, "/" escaped), without building a value per clip first.
#include <string>
#include <vector>

#include "Platform/Core/Uuid.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

struct TimelineReplyCopy {
    struct Clip {
        Platform::Core::Uuid id;
        Platform::Core::Uuid sourceAssetID;
        double startTime = 0;
        double duration = 0;
        double speed = 1;
        bool isEnabled = true;
    };
    struct Track {
        Platform::Core::Uuid id;
        std::vector<Clip> clips;
    };
    struct Cue {
        Platform::Core::Uuid id;
        std::string text;
        double startTime = 0;
        double duration = 0;
    };
    struct SubtitleTrack {
        Platform::Core::Uuid id;
        std::string name;
        std::vector<Cue> cues;
    };
    double duration = 0;
    std::vector<Track> videoTracks;
    std::vector<Track> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;
};

/// Main executor only (it reads the live model).
TimelineReplyCopy copyForTimelineReply(const TimelineKit::TimelineModel& timeline);

/// The reply's JSON text. Throws when a number is not finite or a text is not UTF-8, as the JSON writer does.
std::string timelineReplyText(const TimelineReplyCopy& copy);

}  // namespace OrvantaAPI
