#include "OrvantaAPI/RemoteControl/TimelineReply.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "CommandBus/CommandSerializer.h"

namespace OrvantaAPI {

namespace {

std::atomic<std::uint64_t> copiesTaken{0};
std::atomic<std::uint64_t> textsWritten{0};

std::vector<TimelineReplyCopy::SubtitleTrack> copySubtitleTracks(const TimelineKit::TimelineModel& timeline) {
    std::vector<TimelineReplyCopy::SubtitleTrack> tracks;
    for (const auto& track : timeline.subtitleTracks()) {
        TimelineReplyCopy::SubtitleTrack result{track->id(), track->name(), {}};
        for (const auto& cue : track->sortedCues())
            result.cues.push_back({cue.id, cue.text, cue.startTime.seconds(), (cue.endTime - cue.startTime).seconds()});
        tracks.push_back(std::move(result));
    }
    return tracks;
}

}  // namespace

TimelineReplyRevision timelineReplyRevision(const TimelineKit::TimelineModel& timeline) {
    TimelineReplyRevision revision;
    revision.duration = timeline.duration().seconds();
    for (const auto& track : timeline.videoTracks())
        revision.videoTracks.push_back({track->id(), timeline.clipsRevision(track->id())});
    for (const auto& track : timeline.audioTracks())
        revision.audioTracks.push_back({track->id(), timeline.clipsRevision(track->id())});
    revision.subtitleTracks = copySubtitleTracks(timeline);
    return revision;
}

std::string_view TimelineReplyText::trackText(bool video, const Platform::Core::Uuid& id,
                                              std::uint64_t clipsRevision) const {
    for (const auto& span : video ? videoTracks : audioTracks)
        if (span.id == id && span.clipsRevision == clipsRevision) return text->view().substr(span.offset, span.size);
    return {};
}

TimelineReplyCopy copyForTimelineReply(const TimelineKit::TimelineModel& timeline,
                                       std::shared_ptr<const TimelineReplyText> earlier) {
    copiesTaken.fetch_add(1, std::memory_order_relaxed);
    TimelineReplyCopy copy;
    copy.duration = timeline.duration().seconds();
    const auto copyTrack = [&](const auto& track, bool video) {
        TimelineReplyCopy::Track result{track->id(), {}, {}};
        if (earlier) result.earlierText = earlier->trackText(video, track->id(), timeline.clipsRevision(track->id()));
        if (!result.earlierText.empty()) return result;
        const auto clips = timeline.clipsOnTrack(track->id());
        result.clips.reserve(clips.size());
        for (const auto& clip : clips)
            result.clips.push_back({clip->id(), clip->sourceAssetID(), clip->startTime().seconds(),
                                    clip->duration().seconds(), clip->speed(), clip->isEnabled()});
        return result;
    };
    for (const auto& track : timeline.videoTracks()) copy.videoTracks.push_back(copyTrack(track, true));
    for (const auto& track : timeline.audioTracks()) copy.audioTracks.push_back(copyTrack(track, false));
    copy.subtitleTracks = copySubtitleTracks(timeline);
    copy.earlier = std::move(earlier);
    return copy;
}

namespace {

// A video clip's member names, two ids and three numbers.
constexpr std::size_t bytesPerClip = 200;

class ReplyWriter {
public:
    /// Room for `clips` clips at once: a reply of a large timeline fills tens of megabytes of fresh memory.
    explicit ReplyWriter(std::size_t expectedSize) : text_(expectedSize) {}
    void raw(std::string_view text) { text_.append(text); }
    void number(double value) {
        if (!std::isfinite(value)) throw std::runtime_error("A number of the timeline is not finite");
        // The JSON writer's own shortest form, so the text is the one a JSON value would give.
        char* digits = text_.reserve(64);
        text_.commit(static_cast<std::size_t>(nlohmann::detail::to_chars(digits, digits + 64, value) - digits));
    }
    void boolean(bool value) { text_.append(value ? "true" : "false"); }
    void id(const Platform::Core::Uuid& id) {
        constexpr std::size_t quoted = Platform::Core::Uuid::stringLength + 2;
        char* out = text_.reserve(quoted);
        out[0] = '"';
        id.writeString(out + 1);
        out[quoted - 1] = '"';
        text_.commit(quoted);
    }
    // Any text: through the JSON writer, which checks it and escapes what needs it.
    void string(const std::string& value) {
        text_.append(CommandBus::CommandSerializer::writeJson(nlohmann::json(value)));
    }
    std::size_t size() const { return text_.size(); }
    std::shared_ptr<const Platform::Core::MappedText> take() { return text_.finish(); }

private:
    Platform::Core::MappedTextWriter text_;
};

// The opening of the `index`th clip or cue of a list: its first two members, in the writer's key order.
void beginItem(ReplyWriter& out, std::size_t index, double duration, const Platform::Core::Uuid& id) {
    out.raw(index == 0 ? "{\"duration\":" : ",{\"duration\":");
    out.number(duration);
    out.raw(",\"id\":");
    out.id(id);
}

void writeTrack(ReplyWriter& out, const TimelineReplyCopy::Track& track, bool video) {
    if (!track.earlierText.empty()) return out.raw(track.earlierText);
    out.raw("{\"clips\":[");
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
        const auto& clip = track.clips[i];
        beginItem(out, i, clip.duration, clip.id);
        if (video) {
            out.raw(",\"isEnabled\":");
            out.boolean(clip.isEnabled);
            out.raw(",\"sourceAssetID\":");
            out.id(clip.sourceAssetID);
            out.raw(",\"speed\":");
            out.number(clip.speed);
        }
        out.raw(",\"startTime\":");
        out.number(clip.startTime);
        out.raw("}");
    }
    out.raw("],\"id\":");
    out.id(track.id);
    out.raw("}");
}

// Writes the tracks and notes where each one's text lies (its clips' revision is filled in by the caller).
void writeTracks(ReplyWriter& out, const std::vector<TimelineReplyCopy::Track>& tracks, bool video,
                 std::vector<TimelineReplyText::TrackSpan>& spans) {
    out.raw("[");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0) out.raw(",");
        const std::size_t offset = out.size();
        writeTrack(out, tracks[i], video);
        spans.push_back({tracks[i].id, 0, offset, out.size() - offset});
    }
    out.raw("]");
}

std::size_t expectedSize(const TimelineReplyCopy& copy) {
    std::size_t size = 4096;
    for (const auto* tracks : {&copy.videoTracks, &copy.audioTracks})
        for (const auto& track : *tracks) size += track.earlierText.size() + track.clips.size() * bytesPerClip;
    return size;
}

TimelineReplyText writeReply(const TimelineReplyCopy& copy) {
    textsWritten.fetch_add(1, std::memory_order_relaxed);
    TimelineReplyText reply;
    ReplyWriter out(expectedSize(copy));
    out.raw("{\"audioTracks\":");
    writeTracks(out, copy.audioTracks, false, reply.audioTracks);
    out.raw(",\"duration\":");
    out.number(copy.duration);
    out.raw(",\"subtitleTracks\":[");
    for (std::size_t t = 0; t < copy.subtitleTracks.size(); ++t) {
        const auto& track = copy.subtitleTracks[t];
        out.raw(t == 0 ? "{\"cues\":[" : ",{\"cues\":[");
        for (std::size_t i = 0; i < track.cues.size(); ++i) {
            const auto& cue = track.cues[i];
            beginItem(out, i, cue.duration, cue.id);
            out.raw(",\"startTime\":");
            out.number(cue.startTime);
            out.raw(",\"text\":");
            out.string(cue.text);
            out.raw("}");
        }
        out.raw("],\"id\":");
        out.id(track.id);
        out.raw(",\"name\":");
        out.string(track.name);
        out.raw("}");
    }
    out.raw("],\"videoTracks\":");
    writeTracks(out, copy.videoTracks, true, reply.videoTracks);
    out.raw("}");
    reply.text = out.take();
    return reply;
}

// The revision of each track's clips, from the revision the copy was taken at (matched by place and id).
void noteRevisions(std::vector<TimelineReplyText::TrackSpan>& spans,
                   const std::vector<TimelineReplyRevision::Track>& revisions) {
    for (std::size_t i = 0; i < spans.size() && i < revisions.size(); ++i)
        if (spans[i].id == revisions[i].id) spans[i].clipsRevision = revisions[i].clipsRevision;
}

}  // namespace

std::shared_ptr<const Platform::Core::MappedText> timelineReplyText(const TimelineReplyCopy& copy) {
    return writeReply(copy).text;
}

namespace {

// One reply kept for the whole process: it is found by the revisions of what the timeline shows, which no other
// timeline of the process ever has, so whichever engine or server asks, a kept text is the right one.
struct KeptReply {
    std::mutex mutex;
    std::shared_ptr<const TimelineReplyRevision> revision;
    std::shared_ptr<const TimelineReplyText> reply;
};

KeptReply& keptReply() {
    static KeptReply kept;
    return kept;
}

}  // namespace

TimelineReplyWork timelineReplyWorkDone() {
    return {copiesTaken.load(std::memory_order_relaxed), textsWritten.load(std::memory_order_relaxed)};
}

std::shared_ptr<const TimelineReplyText> keptTimelineReply() {
    KeptReply& kept = keptReply();
    std::lock_guard lock(kept.mutex);
    return kept.reply;
}

std::shared_ptr<const Platform::Core::MappedText> keptTimelineReplyText(const TimelineReplyRevision& revision) {
    KeptReply& kept = keptReply();
    std::shared_ptr<const TimelineReplyRevision> keptRevision;
    std::shared_ptr<const TimelineReplyText> keptText;
    {
        std::lock_guard lock(kept.mutex);
        keptRevision = kept.revision;
        keptText = kept.reply;
    }
    // Compared outside the lock: requests at once do not wait for each other's comparison.
    if (keptRevision && *keptRevision == revision) return keptText->text;
    return nullptr;
}

std::shared_ptr<const Platform::Core::MappedText> keepTimelineReplyText(TimelineReplyRevision revision,
                                                                        const TimelineReplyCopy& copy) {
    auto reply = std::make_shared<TimelineReplyText>(writeReply(copy));
    noteRevisions(reply->videoTracks, revision.videoTracks);
    noteRevisions(reply->audioTracks, revision.audioTracks);
    auto text = reply->text;
    KeptReply& kept = keptReply();
    std::lock_guard lock(kept.mutex);
    kept.revision = std::make_shared<const TimelineReplyRevision>(std::move(revision));
    kept.reply = std::move(reply);
    return text;
}

}  // namespace OrvantaAPI
