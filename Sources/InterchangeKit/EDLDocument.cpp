#include "InterchangeKit/EDLDocument.h"

#include <chrono>
#include <map>
#include <set>

#include "InterchangeKit/AssetIdentity.h"
#include "InterchangeKit/InterchangeText.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

/// The clip of an event: at its record in, as long as its record range; nothing for an empty range.
std::optional<ProjectModel::ClipData> clipOf(const EDLEditEvent& event) {
    const Rational recordLength = event.recordOut - event.recordIn;
    if (!recordLength.isValid() || recordLength <= Rational::zero()) return std::nullopt;
    const Rational sourceLength = event.sourceOut - event.sourceIn;
    Rational speed(1, 1);
    Rational sourceOut = event.sourceOut;
    if (!sourceLength.isValid() || sourceLength <= Rational::zero()) {
        sourceOut = event.sourceIn + recordLength;  // no source range written: play the record length
    } else if (sourceLength != recordLength) {
        speed = sourceLength / recordLength;
    }
    if (!sourceOut.isValid() || !speed.isValid()) return std::nullopt;
    return ProjectModel::ClipData(Uuid::random(), EDLDocument::assetID(event), event.recordIn, event.sourceIn,
                                  sourceOut, speed, true, {}, 1.0, 1.0, {0, 0}, {1.0, 1.0}, 0.0);
}

}  // namespace

Uuid EDLDocument::assetID(const EDLEditEvent& event) {
    // "AX" names an auxiliary source, not a tape: only the clip name tells such sources apart.
    const std::string auxiliaryName = event.reelName == "AX" ? event.clipName.value_or("") : "";
    return derivedAssetID({"edl", event.reelName, event.sourceFile.value_or(""), auxiliaryName});
}

ProjectModel::Sequence EDLDocument::toSequence() const {
    std::vector<ProjectModel::ClipData> video;
    std::map<std::int64_t, std::vector<ProjectModel::ClipData>> audioByChannel;
    for (const auto& event : events) {
        auto clip = clipOf(event);
        if (!clip) continue;
        switch (event.trackType.kind) {
        case EDLTrackType::Kind::video:
            video.push_back(*clip);
            break;
        case EDLTrackType::Kind::audio:
            audioByChannel[event.trackType.channel].push_back(*clip);
            break;
        case EDLTrackType::Kind::videoAndAudio:
            video.push_back(*clip);
            clip->id = Uuid::random();  // the sound is a clip of its own on the audio track
            audioByChannel[1].push_back(*clip);
            break;
        }
    }
    std::vector<ProjectModel::TrackData> tracks;
    if (!video.empty())
        tracks.emplace_back(Uuid::random(), "V1", CoreMediaPlus::TrackType::video, std::move(video), false, false);
    for (auto& [channel, clips] : audioByChannel)
        tracks.emplace_back(Uuid::random(), "A" + std::to_string(channel), CoreMediaPlus::TrackType::audio,
                            std::move(clips), false, false);
    return ProjectModel::Sequence(Uuid::random(), title.empty() ? "Imported EDL" : title, std::move(tracks), {});
}

std::vector<ProjectModel::BinItemData> EDLDocument::binItems() const {
    std::vector<ProjectModel::BinItemData> items;
    std::set<Uuid> listed;
    const auto now = std::chrono::system_clock::now();
    for (const auto& event : events) {
        const Uuid id = assetID(event);
        if (!listed.insert(id).second) continue;
        std::string path;
        if (event.sourceFile) path = localPathFromReference(*event.sourceFile).value_or("");
        items.emplace_back(id, event.clipName.value_or(event.reelName), "", std::move(path), now);
    }
    return items;
}

}  // namespace InterchangeKit
