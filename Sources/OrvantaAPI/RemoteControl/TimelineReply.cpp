#include "OrvantaAPI/RemoteControl/TimelineReply.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "CommandBus/CommandSerializer.h"
#include "TimelineKit/ClipStartOrder.h"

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

const TimelineReplyText::TrackSpan* TimelineReplyText::track(bool video, const Platform::Core::Uuid& id) const {
    for (const auto& span : video ? videoTracks : audioTracks)
        if (span.id == id) return &span;
    return nullptr;
}

namespace {

TimelineReplyCopy::Clip copiedClip(const TimelineKit::ClipModel& clip) {
    return {clip.id(),    clip.sourceAssetID(), clip.startTime().seconds(), clip.duration().seconds(),
            clip.speed(), clip.isEnabled()};
}

// A quarter of the clips changed or more: the track is written whole, which is then as cheap as matching.
constexpr std::size_t mostChangedClipsMatched = 4;

// The earlier reply's clips of a track less those that changed since ("gone"): they keep their (start, id), so
// their order; the `j`th of them is found among the earlier clips without a walk.
class KeptEarlierClips {
public:
    KeptEarlierClips(std::size_t earlierCount, std::vector<std::size_t> gone)
        : count_(earlierCount - gone.size()), gone_(std::move(gone)) {}
    std::size_t size() const { return count_; }
    /// The earlier clip that is the `j`th kept one: `j` plus the gone clips before it.
    std::size_t earlierIndex(std::size_t j) const {
        // gone_[m] - m (the kept clips before the mth gone one) grows with m.
        std::size_t low = 0, high = gone_.size();
        while (low < high) {
            const std::size_t m = (low + high) / 2;
            if (gone_[m] - m <= j) low = m + 1;
            else high = m;
        }
        return j + low;
    }
    /// How many earlier clips from `earlierIndex` on are kept, up to the next gone one.
    std::size_t keptFrom(std::size_t earlierIndex, std::size_t earlierCount) const {
        const auto next = std::upper_bound(gone_.begin(), gone_.end(), earlierIndex);
        return (next == gone_.end() ? earlierCount : *next) - earlierIndex;
    }

private:
    std::size_t count_;
    std::vector<std::size_t> gone_;
};

// The clips of `trackID` in runs against the earlier reply's clips of the track (`earlier`, shown at the clips'
// revision `earlier.clipsRevision`): those that changed since are copied, the others taken from the earlier text.
// No clip that did not change is walked: those keep their start and id, so their order, and each changed clip on
// the track is put among them by a search that reads a few of them through the store. False, leaving `result` as
// it was, when the track's history does not reach back that far, too many clips changed, or a clip the history
// says did not change is not on the track as the earlier reply found it.
bool copyChangedClips(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                      const TimelineReplyText::TrackSpan& earlier, TimelineReplyCopy::Track& result) {
    const auto changedSince = timeline.clipsChangedSince(trackID, earlier.clipsRevision);
    if (!changedSince || changedSince->size() * mostChangedClipsMatched >= earlier.clips.size()) return false;
    std::vector<Platform::Core::Uuid> changed = *changedSince;
    std::sort(changed.begin(), changed.end());
    // The earlier clips that changed since: their text is not taken (a pass over the spans, no clip read). A sieve
    // of the changed ids' hashes tells nearly every other span by one bit.
    std::bitset<4096> maybeChanged;
    const std::hash<Platform::Core::Uuid> hash;
    for (const auto& id : changed) maybeChanged.set(hash(id) % maybeChanged.size());
    std::vector<std::size_t> gone;
    for (std::size_t k = 0; k < earlier.clips.size(); ++k) {
        const auto& id = earlier.clips[k].id;
        if (maybeChanged.test(hash(id) % maybeChanged.size()) && std::binary_search(changed.begin(), changed.end(), id))
            gone.push_back(k);
    }
    const KeptEarlierClips kept(earlier.clips.size(), std::move(gone));
    // The changed clips on the track now, in the track's order.
    std::vector<std::shared_ptr<TimelineKit::ClipModel>> arrived;
    for (const auto& id : changed)
        if (auto clip = timeline.clip(id); clip && clip->trackID() == trackID) arrived.push_back(std::move(clip));
    std::sort(arrived.begin(), arrived.end(), TimelineKit::clipOrderedBefore);

    std::vector<TimelineReplyCopy::ClipRun> runs;
    bool trusted = true;
    // Kept clips [from, to), in runs of consecutive earlier clips (a gone clip between two breaks the text).
    const auto takeKept = [&](std::size_t from, std::size_t to) {
        while (from < to) {
            const std::size_t first = kept.earlierIndex(from);
            const std::size_t count = std::min(to - from, kept.keptFrom(first, earlier.clips.size()));
            if (!runs.empty() && runs.back().fromEarlier && runs.back().firstEarlierClip + runs.back().count == first)
                runs.back().count += count;
            else runs.push_back({count, true, first});
            from += count;
        }
    };
    // Whether the `j`th kept clip comes before `clip`, read through the store.
    const auto keptBefore = [&](std::size_t j, const TimelineKit::ClipModel& clip) {
        const auto& span = earlier.clips[kept.earlierIndex(j)];
        const auto keptClip = timeline.clip(span.id);
        if (!keptClip || keptClip->trackID() != trackID) {
            trusted = false;
            return false;
        }
        return TimelineKit::placedBefore(keptClip->startTime(), keptClip->id(), clip.startTime(), clip.id());
    };
    std::size_t taken = 0;  // kept clips placed so far
    std::vector<TimelineReplyCopy::Clip> written;
    for (const auto& clip : arrived) {
        std::size_t low = taken, high = kept.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (keptBefore(middle, *clip)) low = middle + 1;
            else high = middle;
        }
        takeKept(taken, low);
        taken = low;
        written.push_back(copiedClip(*clip));
        if (!runs.empty() && !runs.back().fromEarlier) ++runs.back().count;
        else runs.push_back({1, false, 0});
    }
    takeKept(taken, kept.size());
    if (!trusted) return false;
    result.clips = std::move(written);
    result.runs = std::move(runs);
    result.earlierClips = &earlier.clips;
    return true;
}

}  // namespace

TimelineReplyCopy copyForTimelineReply(const TimelineKit::TimelineModel& timeline,
                                       std::shared_ptr<const TimelineReplyText> earlier) {
    copiesTaken.fetch_add(1, std::memory_order_relaxed);
    TimelineReplyCopy copy;
    copy.duration = timeline.duration().seconds();
    const auto copyTrack = [&](const auto& track, bool video) {
        TimelineReplyCopy::Track result{track->id(), {}, {}, {}, nullptr};
        const auto* earlierTrack = earlier ? earlier->track(video, track->id()) : nullptr;
        if (earlierTrack && earlierTrack->clipsRevision == timeline.clipsRevision(track->id())) {
            result.earlierText = earlier->text->view().substr(earlierTrack->offset, earlierTrack->size);
            result.earlierClips = &earlierTrack->clips;
            return result;
        }
        if (earlierTrack && copyChangedClips(timeline, track->id(), *earlierTrack, result)) return result;
        const auto clips = timeline.clipsOnTrack(track->id());
        result.clips.reserve(clips.size());
        for (const auto& clip : clips) result.clips.push_back(copiedClip(*clip));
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

// One clip's object, no separator, and where it lies.
void writeClip(ReplyWriter& out, const TimelineReplyCopy::Clip& clip, bool video,
               std::vector<TimelineReplyClipSpan>& spans) {
    const std::size_t offset = out.size();
    beginItem(out, 0, clip.duration, clip.id);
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
    spans.push_back({clip.id, offset, out.size() - offset});
}

// Writes a track and notes where its clips lie; text taken from the earlier reply keeps its clips' spans, moved.
void writeTrack(ReplyWriter& out, const TimelineReplyCopy::Track& track, bool video, const TimelineReplyCopy& copy,
                TimelineReplyText::TrackSpan& span) {
    const std::string_view earlierText = copy.earlier ? copy.earlier->text->view() : std::string_view();
    // Earlier clip spans `first` … `first + count` lying at `from` in the earlier text, now at `at`.
    const auto moveSpans = [&](std::size_t first, std::size_t count, std::size_t from, std::size_t at) {
        for (std::size_t k = first; k < first + count; ++k) {
            const auto& earlierSpan = (*track.earlierClips)[k];
            span.clips.push_back({earlierSpan.id, earlierSpan.offset - from + at, earlierSpan.size});
        }
    };
    // One span per clip, a hundred thousand on a long track: made room for once, not grown by copies.
    std::size_t clipCount = track.clips.size();
    if (!track.earlierText.empty() && track.earlierClips) clipCount = track.earlierClips->size();
    for (const auto& run : track.runs)
        if (run.fromEarlier) clipCount += run.count;
    span.clips.reserve(clipCount);
    if (!track.earlierText.empty()) {
        const std::size_t at = out.size();
        out.raw(track.earlierText);
        if (track.earlierClips)
            moveSpans(0, track.earlierClips->size(), std::size_t(track.earlierText.data() - earlierText.data()), at);
        return;
    }
    out.raw("{\"clips\":[");
    if (track.runs.empty()) {
        for (std::size_t i = 0; i < track.clips.size(); ++i) {
            if (i > 0) out.raw(",");
            writeClip(out, track.clips[i], video, span.clips);
        }
    } else {
        std::size_t written = 0;
        for (std::size_t r = 0; r < track.runs.size(); ++r) {
            const auto& run = track.runs[r];
            if (r > 0) out.raw(",");
            if (!run.fromEarlier) {
                for (std::size_t k = 0; k < run.count; ++k) {
                    if (k > 0) out.raw(",");
                    writeClip(out, track.clips[written++], video, span.clips);
                }
                continue;
            }
            // Consecutive clips of the earlier text are one "," apart: the run is one piece of it.
            const auto& first = (*track.earlierClips)[run.firstEarlierClip];
            const auto& last = (*track.earlierClips)[run.firstEarlierClip + run.count - 1];
            const std::size_t at = out.size();
            out.raw(earlierText.substr(first.offset, last.offset + last.size - first.offset));
            moveSpans(run.firstEarlierClip, run.count, first.offset, at);
        }
    }
    out.raw("],\"id\":");
    out.id(track.id);
    out.raw("}");
}

// Writes the tracks and notes where each one's text lies (its clips' revision is filled in by the caller).
void writeTracks(ReplyWriter& out, const std::vector<TimelineReplyCopy::Track>& tracks, bool video,
                 const TimelineReplyCopy& copy, std::vector<TimelineReplyText::TrackSpan>& spans) {
    out.raw("[");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0) out.raw(",");
        auto& span = spans.emplace_back(TimelineReplyText::TrackSpan{tracks[i].id, 0, out.size(), 0, {}});
        writeTrack(out, tracks[i], video, copy, span);
        span.size = out.size() - span.offset;
    }
    out.raw("]");
}

std::size_t expectedSize(const TimelineReplyCopy& copy) {
    std::size_t size = 4096;
    for (const auto* tracks : {&copy.videoTracks, &copy.audioTracks})
        for (const auto& track : *tracks) {
            const std::size_t runClips = track.runs.empty() ? 0 : track.earlierClips->size();
            size += track.earlierText.size() + (track.clips.size() + runClips) * bytesPerClip;
        }
    return size;
}

TimelineReplyText writeReply(const TimelineReplyCopy& copy) {
    textsWritten.fetch_add(1, std::memory_order_relaxed);
    TimelineReplyText reply;
    ReplyWriter out(expectedSize(copy));
    out.raw("{\"audioTracks\":");
    writeTracks(out, copy.audioTracks, false, copy, reply.audioTracks);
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
    writeTracks(out, copy.videoTracks, true, copy, reply.videoTracks);
    out.raw("}");
    reply.text = out.take();
    return reply;
}

// The revision of each track's clips, from the revision the copy was taken at (matched by place and id). A track the
// revision does not name cannot be known to show the same clips later: its span is dropped.
void noteRevisions(std::vector<TimelineReplyText::TrackSpan>& spans,
                   const std::vector<TimelineReplyRevision::Track>& revisions) {
    std::vector<TimelineReplyText::TrackSpan> noted;
    for (std::size_t i = 0; i < spans.size() && i < revisions.size(); ++i) {
        if (spans[i].id != revisions[i].id) continue;
        spans[i].clipsRevision = revisions[i].clipsRevision;
        noted.push_back(std::move(spans[i]));
    }
    spans = std::move(noted);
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
