#include "InterchangeKit/EDLDocument.h"

#include <chrono>
#include <map>
#include <set>

#include "InterchangeKit/AssetIdentity.h"
#include "InterchangeKit/ImportedProject.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/RetimedClip.h"
#include "InterchangeKit/Timecode.h"
#include "InterchangeKit/TrackLayering.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

/// The clip of an event: at its record in and exactly as long as its record range; nothing for an empty
/// range. The speed is the motion line's where there is one; otherwise the ratio of the source range to
/// the record range, except that a source one frame longer than the record (a common convention of
/// dialogue lists) or no source range at all plays at speed 1.
std::optional<ProjectModel::ClipData> clipOf(const EDLEditEvent& event, const Rational& rate) {
    const Rational recordLength = event.recordOut - event.recordIn;
    if (!recordLength.isValid() || recordLength <= Rational::zero()) return std::nullopt;
    const Rational sourceLength = event.sourceOut - event.sourceIn;
    Rational speed(1, 1);
    if (event.motionSpeed) {
        speed = speedOfMotion(*event.motionSpeed, rate).value_or(Rational(1, 1));
    } else if (sourceLength.isValid() && sourceLength > Rational::zero() && sourceLength != recordLength) {
        const auto sourceFrames = frameCountAt(sourceLength, rate), recordFrames = frameCountAt(recordLength, rate);
        const bool oneFrameLonger = sourceFrames && recordFrames && *sourceFrames == *recordFrames + 1;
        if (!oneFrameLonger) speed = sourceLength / recordLength;
    }
    return retimedClip(EDLDocument::assetID(event), event.recordIn, recordLength, event.sourceIn, speed, true);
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
        auto clip = clipOf(event, frameRate);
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
    separateOverlappingClips(tracks);
    return ProjectModel::Sequence(Uuid::random(), title.empty() ? "Imported EDL" : title, std::move(tracks), {});
}

ProjectModel::Project EDLDocument::toProject() const {
    auto sequence = toSequence();
    const std::string name = sequence.name;
    return projectOfImport(name, 1920, 1080, frameRate, std::move(sequence), binItems());
}

std::vector<std::string> EDLDocument::diagnosticLines() const {
    std::vector<std::string> lines;
    for (const auto& diagnostic : diagnostics)
        lines.push_back(diagnostic.line == 0 ? diagnostic.message
                                             : "line " + std::to_string(diagnostic.line) + ": " + diagnostic.message);
    return lines;
}

std::vector<ProjectModel::BinItemData> EDLDocument::binItems() const {
    std::vector<ProjectModel::BinItemData> items;
    std::set<Uuid> listed;
    const auto now = std::chrono::system_clock::now();
    for (const auto& event : events) {
        if (!clipOf(event, frameRate)) continue;  // an empty range (a transition's "from" line) plays nothing
        const Uuid id = assetID(event);
        if (!listed.insert(id).second) continue;
        std::string path;
        if (event.sourceFile) path = localPathFromReference(*event.sourceFile).value_or("");
        items.emplace_back(id, event.clipName.value_or(event.reelName), "", std::move(path), now);
    }
    return items;
}

}  // namespace InterchangeKit
