/*
 * Turns the events of a read list into a sequence, bin items and a reel list. clipOf decides for
 * all three: an event it gives no clip for adds no clip, item or reel, so the three cover the same
 * assets. assetID ties them together and is computed from the event each time instead of being
 * stored. None of the methods changes the document.
 */
#include "InterchangeKit/EDLDocument.h"

#include <chrono>
#include <map>
#include <set>

#include "InterchangeKit/AssetIdentity.h"
#include "InterchangeKit/EventRetiming.h"
#include "InterchangeKit/ImportedProject.h"
#include "InterchangeKit/MediaBinItems.h"
#include "InterchangeKit/RetimedClip.h"
#include "InterchangeKit/TrackLayering.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

/// The clip of an event: at its record in, exactly as long as its record range, playing its source as
/// EventRetiming.h says; nothing for black, an empty range or times beyond exact arithmetic.
std::optional<ProjectModel::ClipData> clipOf(const EDLEditEvent& event, const Rational& rate) {
    if (EDLDocument::isBlack(event)) return std::nullopt;
    const auto retiming = retimingOf(event, rate);
    if (!retiming) return std::nullopt;
    return retimedClip(EDLDocument::assetID(event), event.recordIn, retiming->recordLength, retiming->firstSourceTime,
                       retiming->speed, true);
}

}  // namespace

// Outside "AX" the clip name does not count: two differently named clips from reel "TAPE1" with
// the same source file are one asset. Absent values go in as empty parts, so the list has four
// parts for every event and a value cannot move into another's place.
Uuid EDLDocument::assetID(const EDLEditEvent& event) {
    // "AX" names an auxiliary source, not a tape: only the clip name tells such sources apart.
    const std::string auxiliaryName = event.reelName == "AX" ? event.clipName.value_or("") : "";
    return derivedAssetID({"edl", event.reelName, event.sourceFile.value_or(""), auxiliaryName});
}

bool EDLDocument::isBlack(const EDLEditEvent& event) { return event.reelName == "BL"; }

ProjectModel::Sequence EDLDocument::toSequence() const {
    std::vector<ProjectModel::ClipData> video;
    // Ordered by channel, so "A1" is added before "A2" whichever the list mentions first.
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
            // Must stand between the two pushes: the picture's copy already holds the first id,
            // and the sound's copy takes this one.
            clip->id = Uuid::random();  // the sound is a clip of its own on the audio track
            audioByChannel[1].push_back(*clip);
            break;
        }
    }
    std::vector<ProjectModel::TrackData> tracks;
    // A list without picture gets no "V1" at all, rather than an empty track.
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
    // Copied before the sequence is moved away below; it already holds the "Imported EDL" fallback
    // for an empty title.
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

std::vector<std::pair<Uuid, std::string>> EDLDocument::reels() const {
    std::vector<std::pair<Uuid, std::string>> reels;
    // The set only filters repeats, while the vector keeps the order of first use.
    std::set<Uuid> listed;
    for (const auto& event : events) {
        if (!clipOf(event, frameRate)) continue;
        const Uuid id = assetID(event);
        if (listed.insert(id).second) reels.emplace_back(id, event.reelName);
    }
    return reels;
}

std::vector<ProjectModel::BinItemData> EDLDocument::binItems() const {
    std::vector<ProjectModel::BinItemData> items;
    std::set<Uuid> listed;
    const auto now = std::chrono::system_clock::now();
    for (const auto& event : events) {
        if (!clipOf(event, frameRate)) continue;  // an empty range (a transition's "from" line) plays nothing
        const Uuid id = assetID(event);
        // The first event of an asset names its item; later clip names for the same id are
        // dropped.
        if (!listed.insert(id).second) continue;
        items.push_back(importedBinItem(id, event.clipName.value_or(event.reelName), event.sourceFile.value_or(""),
                                        std::nullopt, now));
    }
    return items;
}

}  // namespace InterchangeKit
