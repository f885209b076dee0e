/*
 * Writes sequences as an FCPXML 1.11 document, built in memory and returned as one string. Both
 * export methods go through one function, which first gives every used asset a resource id, then
 * writes the resources, then one project per sequence. The id map has to be complete before any
 * writing starts, because asset entries and clips refer to each other through it. Within a project
 * the first video track becomes the gapless storyline, and the other video and audio tracks follow
 * as clips on numbered lanes.
 */
#include "InterchangeKit/FCPXMLExporter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "InterchangeKit/FCPXMLTime.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/MediaBinItems.h"
#include "InterchangeKit/RetimedClip.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

namespace {

// Shared by the format resource and by every sequence's format attribute. Asset numbering starts
// at 2 so that no asset takes this id.
constexpr const char* formatID = "r1";

using AssetIDMap = std::map<Uuid, std::string>;

/// Resource ids in order of first use over every track of every sequence.
AssetIDMap assignAssetIDs(const std::vector<const ProjectModel::Sequence*>& sequences) {
    // An asset used by several clips or sequences keeps the id of its first use. With clips using
    // A, B, A the map holds A as "r2" and B as "r3", and the counter moves only on an insertion.
    AssetIDMap ids;
    int counter = 2;
    for (const auto* sequence : sequences)
        for (const auto& track : sequence->tracks)
            for (const auto& clip : track.clips)
                if (!ids.contains(clip.sourceAssetID)) ids.emplace(clip.sourceAssetID, "r" + std::to_string(counter++));
    return ids;
}

// The latest clip end over the tracks, not a sum of lengths: clips ending at 4 s and 10 s give 10
// s. An end that is not a valid rational is passed over, and a sequence without clips gives zero.
Rational sequenceDuration(const ProjectModel::Sequence& sequence) {
    Rational duration = Rational::zero();
    for (const auto& track : sequence.tracks)
        for (const auto& clip : track.clips) {
            const Rational end = clip.startTime + clip.duration();
            if (end.isValid() && duration < end) duration = end;
        }
    return duration;
}

class Writer {
public:
    // Each level indents by four spaces, so level 3 starts at column 12. The text goes in as
    // given, without escaping.
    void line(int level, const std::string& tag) {
        text_.append(static_cast<std::size_t>(level) * 4, ' ').append(tag).append("\n");
    }
    // Moves the text out, so it is called once, after the last line.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// The value is not escaped here. Free text such as names and paths must pass through xmlAttribute
// first; numbers, times and fixed words go in directly.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

void writeClip(Writer& out, const ProjectModel::ClipData& clip, const AssetIDMap& ids,
               std::optional<std::int64_t> lane) {
    // The map is built from the same sequences that are written, so the lookup succeeds for their
    // clips; "r0" is a fallback that names no resource.
    const auto id = ids.find(clip.sourceAssetID);
    // An invalid speed counts as not retimed, so such a clip is written plainly from its source
    // in, without a time map.
    const bool retimed = clip.speed != Rational(1, 1) && clip.speed.isValid();
    std::string tag = "<asset-clip" + attribute("ref", id == ids.end() ? "r0" : id->second);
    if (lane) tag += attribute("lane", std::to_string(*lane));
    // A retimed clip's start is on its own time line, which the time map carries to the source.
    tag += attribute("offset", rationalToFCPXML(clip.startTime)) +
           attribute("start", rationalToFCPXML(retimed ? Rational::zero() : clip.sourceIn)) +
           attribute("duration", rationalToFCPXML(clip.duration()));
    if (!clip.isEnabled) tag += attribute("enabled", "0");
    if (!retimed) return out.line(6, tag + "/>");
    out.line(6, tag + ">");
    out.line(7, "<timeMap>");
    // Two linear points fix a constant rate: the difference between their source values, divided
    // by the clip's duration. The first point's time of 0s matches the start of zero written above
    // for a retimed clip, so the two must change together.
    out.line(8, "<timept" + attribute("time", "0s") + attribute("value", rationalToFCPXML(firstSourceTime(clip))) +
                    attribute("interp", "linear") + "/>");
    out.line(8, "<timept" + attribute("time", rationalToFCPXML(clip.duration())) +
                    attribute("value", rationalToFCPXML(endSourceTime(clip))) + attribute("interp", "linear") + "/>");
    out.line(7, "</timeMap>");
    out.line(6, "</asset-clip>");
}

void writeProject(Writer& out, const ProjectModel::Sequence& sequence, const AssetIDMap& ids,
                  const FCPXMLExporter& settings) {
    // Track order within each type is kept, since it decides the lanes below. A track of neither
    // type would not be written, though its clips still count in the sequence duration and get
    // asset ids.
    std::vector<const ProjectModel::TrackData*> video, audio;
    for (const auto& track : sequence.tracks) {
        if (track.trackType == TrackType::video) video.push_back(&track);
        if (track.trackType == TrackType::audio) audio.push_back(&track);
    }
    out.line(3, "<project" + attribute("name", xmlAttribute(sequence.name)) + ">");
    out.line(4, "<sequence" + attribute("format", formatID) +
                    attribute("duration", rationalToFCPXML(sequenceDuration(sequence))) +
                    attribute("tcStart", rationalToFCPXML(settings.timecodeStart)) +
                    attribute("tcFormat", settings.dropFrameTimecode ? "DF" : "NDF") + ">");
    out.line(5, "<spine>");
    // The storyline runs without holes: where the first video track is empty, a gap stands in.
    Rational storylineEnd = Rational::zero();
    // Fills from the storyline's end up to the given time and moves the end there. After a clip
    // ending at 2 s, a next start of 5 s gives a gap at offset 2 s lasting 3 s; a start at or
    // before the end writes nothing.
    const auto gapUntil = [&](const Rational& until) {
        if (!(storylineEnd < until)) return;
        out.line(6, "<gap" + attribute("name", "Gap") + attribute("offset", rationalToFCPXML(storylineEnd)) +
                        attribute("start", "0s") + attribute("duration", rationalToFCPXML(until - storylineEnd)) +
                        "/>");
        storylineEnd = until;
    };
    if (!video.empty()) {
        std::vector<const ProjectModel::ClipData*> storyline;
        for (const auto& clip : video.front()->clips) storyline.push_back(&clip);
        // Gaps are found by moving forward only, so the clips must come in time order. Pointers
        // are sorted because the sequence is const, and clips with equal starts keep their track
        // order.
        std::stable_sort(storyline.begin(), storyline.end(),
                         [](const auto* a, const auto* b) { return a->startTime < b->startTime; });
        for (const auto* clip : storyline) {
            gapUntil(clip->startTime);
            writeClip(out, *clip, ids, std::nullopt);
            const Rational end = clip->startTime + clip->duration();
            // The end never moves back: a clip lying inside a longer earlier one must not open a
            // gap that the longer clip already covers.
            if (end.isValid() && storylineEnd < end) storylineEnd = end;
        }
    }
    // Extends the storyline to the end of the longest track. With no video track and 10 s of
    // audio, this writes a single gap of 10 s.
    gapUntil(sequenceDuration(sequence));
    // Video lanes count up from 1, since track 0 is the storyline; audio lanes count down from -1,
    // so the first audio track also gets a lane.
    for (std::size_t i = 1; i < video.size(); ++i)
        for (const auto& clip : video[i]->clips) writeClip(out, clip, ids, static_cast<std::int64_t>(i));
    for (std::size_t i = 0; i < audio.size(); ++i)
        for (const auto& clip : audio[i]->clips) writeClip(out, clip, ids, -static_cast<std::int64_t>(i + 1));
    out.line(5, "</spine>");
    out.line(4, "</sequence>");
    out.line(3, "</project>");
}

/// "hasVideo" and "hasAudio" as the item's media has them; both when nothing is known of it.
std::string mediaFlags(const ProjectModel::BinItemData* item) {
    // An item with neither video nor audio parameters counts as unknown, just like a missing item.
    // Testing this first also keeps the next line from reading a null item. An item with audio
    // parameters alone gives hasVideo 0 and hasAudio 1.
    const bool known = item && (item->videoParams || item->audioParams);
    const bool video = !known || item->videoParams.has_value(), audio = !known || item->audioParams.has_value();
    return attribute("hasVideo", video ? "1" : "0") + attribute("hasAudio", audio ? "1" : "0");
}

std::string document(const std::vector<const ProjectModel::Sequence*>& sequences,
                     const ProjectModel::ProjectSettings& settings, const ProjectModel::MediaBinModel& bin,
                     const std::string& eventName, bool withAssetDurations, const FCPXMLExporter& exporter) {
    const AssetIDMap ids = assignAssetIDs(sequences);
    std::vector<std::pair<std::string, Uuid>> resources;
    for (const auto& [asset, id] : ids) resources.emplace_back(id, asset);
    // The map is ordered by asset, so it is turned round to list resources by id. Ids compare as
    // text, which puts "r10" before "r2"; clips find assets by id, not by position.
    std::sort(resources.begin(), resources.end());
    const auto items = flattenBin(bin);

    Writer out;
    out.line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.line(0, "<!DOCTYPE fcpxml>");
    out.line(0, "<fcpxml version=\"1.11\">");
    out.line(1, "<resources>");
    out.line(2, "<format" + attribute("id", formatID) + attribute("name", "FFVideoFormat") +
                    attribute("frameDuration", rationalToFCPXML(Rational(1, 1) / settings.frameRate)) +
                    attribute("width", std::to_string(settings.videoParams.width)) +
                    attribute("height", std::to_string(settings.videoParams.height)) + "/>");
    for (const auto& [id, asset] : resources) {
        // An asset absent from the bin still gets an entry, named by its id string and with an
        // empty path passed on, so clips that refer to it have a target.
        const auto* item = findBinItem(items, asset);
        std::string tag = "<asset" + attribute("id", id) +
                          attribute("name", xmlAttribute(item ? item->name : asset.string())) +
                          attribute("src", xmlAttribute(referenceFromLocalPath(item ? item->namedPath() : ""))) +
                          attribute("start", "0s");
        if (withAssetDurations && item && item->duration)
            tag += attribute("duration", rationalToFCPXML(*item->duration));
        out.line(2, tag + mediaFlags(item) + "/>");
    }
    out.line(1, "</resources>");
    out.line(1, "<library>");
    out.line(2, "<event" + attribute("name", xmlAttribute(eventName)) + ">");
    for (const auto* sequence : sequences) writeProject(out, *sequence, ids, exporter);
    out.line(2, "</event>");
    out.line(1, "</library>");
    out.line(0, "</fcpxml>");
    return out.take();
}

}  // namespace

std::string FCPXMLExporter::exportSequence(const ProjectModel::Sequence& sequence,
                                           const ProjectModel::ProjectSettings& settings,
                                           const ProjectModel::MediaBinModel& bin) const {
    // The event has a fixed name here because no project name is at hand, and asset durations are
    // left out even when the bin knows them.
    return document({&sequence}, settings, bin, "Export", false, *this);
}

std::string FCPXMLExporter::exportProject(const ProjectModel::Project& project) const {
    std::vector<const ProjectModel::Sequence*> sequences;
    // The pointers refer into the project, which outlives the call. A project without sequences
    // still gives a whole document, with an empty event.
    for (const auto& sequence : project.sequences) sequences.push_back(&sequence);
    return document(sequences, project.settings, project.bin, project.name, true, *this);
}

}  // namespace InterchangeKit
