#include "InterchangeKit/FCPXMLExporter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "InterchangeKit/FCPXMLTime.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/MediaBinItems.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

namespace {

constexpr const char* formatID = "r1";

using AssetIDMap = std::map<Uuid, std::string>;

/// Resource ids in order of first use over every track of every sequence.
AssetIDMap assignAssetIDs(const std::vector<const ProjectModel::Sequence*>& sequences) {
    AssetIDMap ids;
    int counter = 2;
    for (const auto* sequence : sequences)
        for (const auto& track : sequence->tracks)
            for (const auto& clip : track.clips)
                if (!ids.contains(clip.sourceAssetID)) ids.emplace(clip.sourceAssetID, "r" + std::to_string(counter++));
    return ids;
}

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
    void line(int level, const std::string& tag) {
        text_.append(static_cast<std::size_t>(level) * 4, ' ').append(tag).append("\n");
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

void writeClip(Writer& out, const ProjectModel::ClipData& clip, const AssetIDMap& ids, std::optional<std::int64_t> lane,
               bool disabled) {
    const auto id = ids.find(clip.sourceAssetID);
    std::string tag = "<asset-clip" + attribute("ref", id == ids.end() ? "r0" : id->second);
    if (lane) tag += attribute("lane", std::to_string(*lane));
    tag += attribute("offset", rationalToFCPXML(clip.startTime)) + attribute("start", rationalToFCPXML(clip.sourceIn)) +
           attribute("duration", rationalToFCPXML(clip.sourceOut - clip.sourceIn));
    if (disabled) tag += attribute("enabled", "0");
    out.line(6, tag + "/>");
}

void writeProject(Writer& out, const ProjectModel::Sequence& sequence, const AssetIDMap& ids) {
    std::vector<const ProjectModel::TrackData*> video, audio;
    for (const auto& track : sequence.tracks) {
        if (track.trackType == TrackType::video) video.push_back(&track);
        if (track.trackType == TrackType::audio) audio.push_back(&track);
    }
    out.line(3, "<project" + attribute("name", xmlAttribute(sequence.name)) + ">");
    out.line(4, "<sequence" + attribute("format", formatID) +
                    attribute("duration", rationalToFCPXML(sequenceDuration(sequence))) + attribute("tcStart", "0s") +
                    attribute("tcFormat", "NDF") + ">");
    out.line(5, "<spine>");
    if (!video.empty())
        for (const auto& clip : video.front()->clips) writeClip(out, clip, ids, std::nullopt, !clip.isEnabled);
    for (std::size_t i = 1; i < video.size(); ++i)
        for (const auto& clip : video[i]->clips) writeClip(out, clip, ids, static_cast<std::int64_t>(i), false);
    for (std::size_t i = 0; i < audio.size(); ++i)
        for (const auto& clip : audio[i]->clips)
            writeClip(out, clip, ids, -static_cast<std::int64_t>(i + 1), audio[i]->isMuted);
    out.line(5, "</spine>");
    out.line(4, "</sequence>");
    out.line(3, "</project>");
}

std::string document(const std::vector<const ProjectModel::Sequence*>& sequences,
                     const ProjectModel::ProjectSettings& settings, const ProjectModel::MediaBinModel& bin,
                     const std::string& eventName, bool withAssetDurations) {
    const AssetIDMap ids = assignAssetIDs(sequences);
    std::vector<std::pair<std::string, Uuid>> resources;
    for (const auto& [asset, id] : ids) resources.emplace_back(id, asset);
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
        const auto* item = findBinItem(items, asset);
        std::string tag = "<asset" + attribute("id", id) +
                          attribute("name", xmlAttribute(item ? item->name : asset.string())) +
                          attribute("src", xmlAttribute(item ? item->originalPath : "")) + attribute("start", "0s");
        if (withAssetDurations && item && item->duration)
            tag += attribute("duration", rationalToFCPXML(*item->duration));
        out.line(2, tag + attribute("hasVideo", "1") + attribute("hasAudio", "1") + "/>");
    }
    out.line(1, "</resources>");
    out.line(1, "<library>");
    out.line(2, "<event" + attribute("name", xmlAttribute(eventName)) + ">");
    for (const auto* sequence : sequences) writeProject(out, *sequence, ids);
    out.line(2, "</event>");
    out.line(1, "</library>");
    out.line(0, "</fcpxml>");
    return out.take();
}

}  // namespace

std::string FCPXMLExporter::exportSequence(const ProjectModel::Sequence& sequence,
                                           const ProjectModel::ProjectSettings& settings,
                                           const ProjectModel::MediaBinModel& bin) const {
    return document({&sequence}, settings, bin, "Export", false);
}

std::string FCPXMLExporter::exportProject(const ProjectModel::Project& project) const {
    std::vector<const ProjectModel::Sequence*> sequences;
    for (const auto& sequence : project.sequences) sequences.push_back(&sequence);
    return document(sequences, project.settings, project.bin, project.name, true);
}

}  // namespace InterchangeKit
