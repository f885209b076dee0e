/*
 * Turns parsed edit lists and FCPXML projects into plain text that can be compared with stored
 * golden text, so that a changed field shows up as a changed line. The edit list dump prints the
 * parsed events and diagnostics first and then the sequence converted from them; the FCPXML dump
 * prints the imported records without converting them. Both send their times through one helper,
 * which needs the file's rate and drop-frame flag. The golden text is read from the source tree,
 * after being rewritten from the dump if an environment variable asks for it.
 */
#include "InterchangeDump.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "InterchangeKit/Timecode.h"
#include "Support/TempDir.h"

namespace InterchangeTesting {

using CoreMediaPlus::Rational;
using namespace InterchangeKit;

namespace {

// Timecode counts whole frames, so two times less than a frame apart can look alike; the exact
// fraction beside it tells them apart.
std::string at(const Rational& time, const Rational& rate, bool dropFrame) {
    return rationalToTimecode(time, rate, dropFrame) + " (" + time.description() + ")";
}

// The switch has no default, which lets compilers warn when a new kind is not handled. The
// question mark is reached only by a value outside the listed kinds.
const char* trackKind(const EDLTrackType& type) {
    switch (type.kind) {
    case EDLTrackType::Kind::video:
        return "V";
    case EDLTrackType::Kind::audio:
        return "A";
    case EDLTrackType::Kind::videoAndAudio:
        return "B";
    }
    return "?";
}

const char* editKind(const EDLTransitionType& type) {
    switch (type.kind) {
    case EDLTransitionType::Kind::cut:
        return "cut";
    case EDLTransitionType::Kind::dissolve:
        return "dissolve";
    case EDLTransitionType::Kind::wipe:
        return "wipe";
    }
    return "?";
}

}  // namespace

std::string dumpEDL(const EDLDocument& document) {
    std::ostringstream out;
    const Rational rate = document.frameRate;
    out << "title: " << document.title << "\n";
    // A list without a mode line prints "none" whatever dropFrame holds, though that flag still
    // shapes the timecodes below.
    out << "frame code mode: "
        << (!document.hasFrameCodeMode ? "none"
            : document.dropFrame       ? "drop"
                                       : "non-drop")
        << ", rate " << rate.description() << "\n";
    out << "events: " << document.events.size() << "\n";
    for (const auto& e : document.events) {
        out << "line " << e.lineNumber << ": event " << e.eventNumber << " reel " << e.reelName << " "
            << trackKind(e.trackType);
        if (e.trackType.kind == EDLTrackType::Kind::audio) out << e.trackType.channel;
        out << " " << editKind(e.transitionType);
        // A wipe is followed directly by its code, as an audio track is by its channel number. A
        // transition length of 0 prints nothing.
        if (e.transitionType.kind == EDLTransitionType::Kind::wipe) out << e.transitionType.code;
        if (e.transitionDuration) out << " " << e.transitionDuration << " frames";
        out << "\n  source " << at(e.sourceIn, rate, document.dropFrame) << " - "
            << at(e.sourceOut, rate, document.dropFrame) << "\n  record " << at(e.recordIn, rate, document.dropFrame)
            << " - " << at(e.recordOut, rate, document.dropFrame) << "\n";
        // These lines appear only when the value is present, so a missing name and an empty one
        // look different in the dump.
        if (e.clipName) out << "  clip name: " << *e.clipName << "\n";
        if (e.sourceFile) out << "  source file: " << *e.sourceFile << "\n";
        if (e.motionSpeed) out << "  motion: " << *e.motionSpeed << " fps\n";
        // Only the number of comments is shown, not their text.
        out << "  comments: " << e.comments.size() << "\n";
    }
    out << "diagnostics: " << document.diagnostics.size() << "\n";
    for (const auto& d : document.diagnostics) out << "  line " << d.line << ": " << d.message << "\n";
    // Conversion comes last, so a difference in these lines alone points to toSequence and not to
    // the parser.
    const auto sequence = document.toSequence();
    out << "sequence " << sequence.name << ":\n";
    for (const auto& track : sequence.tracks) {
        out << "  track " << track.name << ": " << track.clips.size() << " clips\n";
        // The first eight characters of the asset id are part of the golden text, which can match
        // only while ids are the same on every run.
        for (const auto& clip : track.clips)
            out << "    at " << at(clip.startTime, rate, document.dropFrame) << " source "
                << at(clip.sourceIn, rate, document.dropFrame) << " - " << at(clip.sourceOut, rate, document.dropFrame)
                << " speed " << clip.speed.description() << " asset " << clip.sourceAssetID.string().substr(0, 8)
                << "\n";
    }
    return out.str();
}

std::string dumpFCPXML(const ImportedProject& project) {
    std::ostringstream out;
    const Rational rate = project.frameRate();
    const bool df = project.dropFrame;
    out << "name: " << project.name << "\n";
    out << "format: " << project.formatWidth << "x" << project.formatHeight << ", frame duration "
        << project.frameDuration.description() << ", rate " << rate.description() << ", "
        << (df ? "drop-frame" : "non-drop-frame") << ", start " << at(project.timecodeStart, rate, df) << "\n";
    out << "assets: " << project.assets.size() << "\n";
    for (const auto& a : project.assets)
        out << "  " << a.id << " \"" << a.name << "\" src \"" << a.src << "\" start " << a.start.description()
            << " duration " << a.duration.description() << (a.hasVideo ? " video" : "") << (a.hasAudio ? " audio" : "")
            << "\n";
    out << "tracks: " << project.tracks.size() << "\n";
    for (const auto& track : project.tracks) {
        // Every track type other than audio is printed as video.
        out << "  track " << track.name << " ("
            << (track.trackType == CoreMediaPlus::TrackType::audio ? "audio" : "video") << "): " << track.clips.size()
            << " items\n";
        for (const auto& c : track.clips) {
            // A transition has no asset, so it is shown by its name, and source start and speed
            // are left out.
            out << "    " << (c.isTransition ? "transition \"" + c.name + "\"" : c.assetRef + " \"" + c.name + "\"")
                << " at " << at(c.offset, rate, df) << " for " << at(c.duration, rate, df);
            if (!c.isTransition) out << " from " << at(c.start, rate, df) << " speed " << c.speed.description();
            out << " lane " << c.lane << (c.isEnabled ? "" : " disabled") << "\n";
        }
    }
    out << "markers: " << project.markers.size() << "\n";
    // The marker kind is printed as its number, so reordering the enumerators changes the golden
    // text.
    for (const auto& m : project.markers)
        out << "  \"" << m.name << "\" at " << at(m.time, rate, df) << " kind " << int(m.kind)
            << (m.note.empty() ? "" : " note \"" + m.note + "\"") << "\n";
    out << "diagnostics: " << project.diagnostics.size() << "\n";
    for (const auto& d : project.diagnostics) out << "  " << d << "\n";
    return out.str();
}

// The golden folder lies under the source directory named by the environment, or under the working
// directory when none is given.
std::string goldenText(const std::string& name, const std::string& dump) {
    const char* source = std::getenv("ORVANTA_SOURCE_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(source ? source : ".") / "Tests/InterchangeKitTests/golden";
    const auto file = folder / (name + ".txt");
    // Writing comes before reading, so in an update run the dump is compared with itself. The
    // variable counts as set even when its value is empty.
    if (std::getenv("ORVANTA_UPDATE_GOLDEN")) TestSupport::writeFile(file, dump);
    if (!std::filesystem::exists(file)) return {};
    return TestSupport::readFile(file);
}

}  // namespace InterchangeTesting
