/*
 * Writes a sequence as edit decision list text in two stages: exportSequence collects the clips of
 * two tracks as EDLEvent records in seconds, and formatEDL numbers and prints them. A ReelNames
 * object lives for one export and remembers which reel each asset got, so repeated clips of an
 * asset agree. Frame rate and drop-frame choice go through effectiveRate and writesDropFrame,
 * which keeps the header line and the timecodes consistent.
 */
#include "InterchangeKit/EDLExporter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "InterchangeKit/FrameRate.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/MediaBinItems.h"
#include "InterchangeKit/RetimedClip.h"
#include "InterchangeKit/Timecode.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

constexpr std::size_t reelWidth = 8;
constexpr std::size_t channelWidth = 5;

/// The name without its last extension, as a file name loses it ("Beach Sunset.mov" gives "Beach Sunset").
std::string withoutExtension(const std::string& name) {
    // A dot counts only inside the last path component and not as its first character: ".mov" and
    // "a.b/clip" come back unchanged.
    const auto dot = name.rfind('.');
    const auto slash = name.rfind('/');
    const auto componentStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= componentStart) return name;
    return name.substr(0, dot);
}

// Spaces must become "_" before reelCharacters runs, since that drops them: "Beach Sunset.mov"
// gives "Beach_Su". An asset without a bin item, or whose name has no usable characters, gets the
// start of its id instead.
std::string reelBase(const ProjectModel::BinItemData* item, const Uuid& assetID) {
    std::string base;
    if (item) {
        base = withoutExtension(item->name);
        std::replace(base.begin(), base.end(), ' ', '_');
        base = reelCharacters(base);
    }
    if (base.empty()) base = assetID.string();
    return base.substr(0, reelWidth);
}

/// One reel per asset: the reel it came with, else the base of its name, or a numbered variant of that base
/// when another asset holds it already.
class ReelNames {
public:
    ReelNames(std::vector<const ProjectModel::BinItemData*> items, const std::map<Uuid, std::string>& known)
        : items_(std::move(items)), known_(known) {
        // Reels that assets came with are reserved before any new one is made up, so a generated
        // reel cannot take one of them, even if its owner is met later.
        for (const auto& [asset, reel] : known_) taken_.emplace(reelCharacters(reel), asset);
    }

    const std::string& reel(const Uuid& assetID) {
        if (const auto found = byAsset_.find(assetID); found != byAsset_.end()) return found->second;
        // A kept reel is not checked against the taken ones: two assets that both came with "AX"
        // both stay "AX".
        if (const auto kept = known_.find(assetID); kept != known_.end() && !reelCharacters(kept->second).empty())
            return byAsset_.emplace(assetID, reelCharacters(kept->second)).first->second;
        const std::string base = reelBase(findBinItem(items_, assetID), assetID);
        std::string reel = base;
        // The number replaces the end of a full-width base, so the result stays within 8
        // characters: "Intervie" gives "Intervi1", and at n = 10 "Interv10". A short base such as
        // "CAM" just grows to "CAM1".
        for (int n = 1; taken_.contains(reel); ++n) {
            const std::string suffix = std::to_string(n);
            reel = base.substr(0, reelWidth - suffix.size()) + suffix;
        }
        taken_.emplace(reel, assetID);
        return byAsset_.emplace(assetID, reel).first->second;
    }

    const ProjectModel::BinItemData* item(const Uuid& assetID) const { return findBinItem(items_, assetID); }

private:
    std::vector<const ProjectModel::BinItemData*> items_;
    // A reference, not a copy: the map must outlive this object. exportSequence passes the
    // exporter's own member.
    const std::map<Uuid, std::string>& known_;
    std::map<Uuid, std::string> byAsset_;
    std::map<std::string, Uuid> taken_;
};

// The result points into the sequence, or is null when it has no track of that type, which
// addTrack skips.
const ProjectModel::TrackData* firstTrack(const ProjectModel::Sequence& sequence, CoreMediaPlus::TrackType type) {
    for (const auto& track : sequence.tracks)
        if (track.trackType == type) return &track;
    return nullptr;
}

std::string padded(std::string text, std::size_t width) {
    // Cutting first also keeps the subtraction below from wrapping around for text longer than the
    // column.
    if (text.size() > width) text.resize(width);
    text.append(width - text.size(), ' ');
    return text;
}

/// A reel in its column: at least 8 wide; a longer reel a list came with is written whole, so it stays itself.
std::string reelField(const std::string& reel) { return reel.size() >= reelWidth ? reel : padded(reel, reelWidth); }

// Three is the least width, not a limit: 7 gives "007", 1000 gives "1000".
std::string threeDigits(std::int64_t value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%03lld", static_cast<long long>(value));
    return text.data();
}

std::string header(std::string_view title, bool dropFrame) {
    return "TITLE: " + singleLine(title) + "\n" + (dropFrame ? "FCM: DROP FRAME\n" : "FCM: NON-DROP FRAME\n");
}

/// "M2   REEL         047.6                01:00:06:00": the reel, the source frames per second (a sign
/// only in reverse) and the entry timecode, in the columns lists are read by.
std::string motionLine(const std::string& reel, double framesPerSecond, const std::string& entry) {
    std::array<char, 32> speed{};
    // The sign has a place of its own, so the digits line up either way: 47.6 gives " 047.6",
    // -47.6 gives "-047.6" and a freeze " 000.0".
    std::snprintf(speed.data(), speed.size(), "%s%05.1f", framesPerSecond < 0 ? "-" : " ", std::fabs(framesPerSecond));
    return "M2   " + reelField(reel) + "      " + speed.data() + std::string(16, ' ') + entry + "\n";
}

}  // namespace

Rational EDLExporter::effectiveRate() const { return frameRate.isValid() ? frameRate : Rational(24, 1); }

bool EDLExporter::writesDropFrame() const { return dropFrame && hasDropFrameTimecode(effectiveRate()); }

std::string EDLExporter::exportSequence(const ProjectModel::Sequence& sequence, const std::optional<std::string>& title,
                                        const ProjectModel::MediaBinModel& bin) const {
    ReelNames reels(flattenBin(bin), reelNames);
    std::vector<EDLEvent> events;
    const auto addTrack = [&](const ProjectModel::TrackData* track, const char* indicator) {
        if (!track) return;
        for (const auto& clip : track->clips) {
            const auto* item = reels.item(clip.sourceAssetID);
            // The range written is the stretch shown; a reverse clip ends at its source in (EventRetiming.h).
            const auto timecodeStart = sourceTimecodeStarts.find(clip.sourceAssetID);
            const Rational fileStart =
                timecodeStart == sourceTimecodeStarts.end() ? Rational::zero() : timecodeStart->second;
            // Both ends move by the file's start timecode, so the length of the range is
            // unaffected.
            const Rational first = firstSourceTime(clip) + fileStart, end = endSourceTime(clip) + fileStart;
            // A clip running back from 10 s to 8 s has first = 10 and end = 8; swapping them
            // writes source in 8 and source out 10. Direction is then carried only by the sign of
            // the motion speed.
            const bool reverse = clip.speed < Rational::zero();
            EDLEvent event{reels.reel(clip.sourceAssetID),
                           indicator,
                           EDLEditType::cut(),
                           reverse ? end : first,
                           reverse ? first : end,
                           clip.startTime,
                           clip.startTime + clip.duration()};
            // Speed 1/2 at 24 frames per second is written as 12.0.
            if (clip.speed != Rational(1, 1) && clip.speed.isValid())
                event.motionSpeed = (clip.speed * Rational(nominalFrameRate(effectiveRate()), 1)).seconds();
            // A freeze does not advance through its source, so its range is written one frame long
            // instead of empty.
            if (clip.speed == Rational::zero()) event.sourceOut = first + Rational(1, 1) / effectiveRate();
            if (item) {
                event.clipName = item->name;
                if (!item->namedPath().empty()) event.sourceFile = item->namedPath();
            }
            events.push_back(std::move(event));
        }
    };
    addTrack(firstTrack(sequence, CoreMediaPlus::TrackType::video), "V");
    addTrack(firstTrack(sequence, CoreMediaPlus::TrackType::audio), "A");
    // Stability matters: video events were added first, so at an equal record in the picture comes
    // before the sound, and clips of one track keep their order.
    std::stable_sort(events.begin(), events.end(),
                     [](const EDLEvent& a, const EDLEvent& b) { return a.recordIn < b.recordIn; });
    return formatEDL(title.value_or(sequence.name), events);
}

std::string EDLExporter::exportProject(const ProjectModel::Project& project,
                                       const std::optional<std::string>& title) const {
    const std::string name = title.value_or(project.name);
    // With no sequence there are no timecodes, so the header says non-drop whatever the exporter
    // was asked for.
    if (project.sequences.empty()) return header(name, false);
    return exportSequence(project.sequences.front(), name, project.bin);
}

std::string EDLExporter::formatEDL(std::string_view title, const std::vector<EDLEvent>& events) const {
    const Rational rate = effectiveRate();
    const bool drop = writesDropFrame();
    std::string text = header(title, drop) + "\n";
    std::int64_t number = 0;
    for (const auto& event : events) {
        // Cleaned here as well as in ReelNames, because this method is public and takes events
        // built elsewhere.
        std::string reel = reelCharacters(event.reelName);
        if (reel.empty()) reel = "AX";  // an auxiliary source: the field must not be empty
        std::string channel = reelCharacters(event.trackIndicator);
        if (channel.empty()) channel = "V";
        text += threeDigits(++number) + "  " + reelField(reel) + " " + padded(channel, channelWidth) + " ";
        // A dissolve or wipe adds a length field, making nine fields where a cut has eight;
        // EDLImporter tells by that count whether a length is present.
        switch (event.editType.kind) {
        case EDLEditType::Kind::cut:
            text += "C   ";
            break;
        case EDLEditType::Kind::dissolve:
            text += "D    " + threeDigits(event.editType.frames);
            break;
        case EDLEditType::Kind::wipe:
            text += "W" + threeDigits(event.editType.code) + " " + threeDigits(event.editType.frames);
            break;
        }
        for (const auto& time : {event.sourceIn, event.sourceOut, event.recordIn, event.recordOut})
            text += " " + rationalToTimecode(time, rate, drop);
        text += "\n";
        // The motion line names no event number, so it has to follow its event directly: a reader
        // gives it to the last event read.
        if (event.motionSpeed)
            text += motionLine(reel, *event.motionSpeed, rationalToTimecode(event.sourceIn, rate, drop));
        if (event.clipName) text += "* FROM CLIP NAME: " + singleLine(*event.clipName) + "\n";
        if (event.sourceFile) text += "* SOURCE FILE: " + singleLine(*event.sourceFile) + "\n";
    }
    return text;
}

}  // namespace InterchangeKit
