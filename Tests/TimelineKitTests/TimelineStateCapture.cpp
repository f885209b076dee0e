#include "TimelineStateCapture.h"

#include "CoreMediaPlus/NamedEnum.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;

std::string text(const Rational& value) { return value.description(); }
std::string text(const Uuid& value) { return value.string(); }
std::string text(bool value) { return value ? "true" : "false"; }
std::string text(std::int64_t value) { return std::to_string(value); }
std::string text(const std::string& value) { return "\"" + value + "\""; }
std::string text(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);  // NaN prints the same on both sides
    return buffer;
}
template <CoreMediaPlus::NamedEnum E>
std::string text(E value) {
    return std::string(CoreMediaPlus::rawValue(value));
}
std::string text(const SubtitleColor& c) { return text(c.r) + "," + text(c.g) + "," + text(c.b) + "," + text(c.a); }
std::string text(const CoreMediaPlus::TimeRemapCurve& curve) {
    std::ostringstream out;
    for (const auto& k : curve.keyframes)
        out << "(" << text(k.outputTime) << "→" << text(k.sourceTime) << " out " << text(k.outTangent.x) << ","
            << text(k.outTangent.y) << " in " << text(k.inTangent.x) << "," << text(k.inTangent.y) << ")";
    return out.str();
}

template <class T>
std::string text(const std::optional<T>& value) {
    return value ? text(*value) : "none";
}

template <class Container>
std::string sortedIDs(const Container& ids) {
    std::vector<Uuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    std::string joined;
    for (const auto& id : sorted) joined += id.string() + " ";
    return joined;
}

class Flattener {
public:
    explicit Flattener(TimelineState& state) : state_(state) {}

    void timeline(const TimelineModel& model, const std::string& prefix) {
        put(prefix + "duration", text(model.duration()));
        for (std::size_t i = 0; i < model.videoTracks().size(); ++i) {
            const auto& t = *model.videoTracks()[i];
            const std::string p = prefix + "videoTracks[" + std::to_string(i) + "].";
            put(p + "id", text(t.id()));
            put(p + "name", text(t.name()));
            put(p + "isMuted", text(t.isMuted()));
            put(p + "isLocked", text(t.isLocked()));
        }
        for (std::size_t i = 0; i < model.audioTracks().size(); ++i) {
            const auto& t = *model.audioTracks()[i];
            const std::string p = prefix + "audioTracks[" + std::to_string(i) + "].";
            put(p + "id", text(t.id()));
            put(p + "name", text(t.name()));
            put(p + "isMuted", text(t.isMuted()));
            put(p + "isLocked", text(t.isLocked()));
            put(p + "isSolo", text(t.isSolo()));
            put(p + "volume", text(t.volume()));
            put(p + "pan", text(t.pan()));
        }
        for (std::size_t i = 0; i < model.subtitleTracks().size(); ++i)
            subtitleTrack(*model.subtitleTracks()[i], prefix + "subtitleTracks[" + std::to_string(i) + "].");
        for (const auto& [id, clip] : model.allClips()) this->clip(*clip, prefix + "clip " + text(id) + ".");
        for (std::size_t i = 0; i < model.markerManager().markers().size(); ++i)
            marker(model.markerManager().markers()[i], prefix + "markers[" + std::to_string(i) + "].");
        for (const auto& [id, compound] : model.compoundClips()) {
            const std::string p = prefix + "compound " + text(id) + ".";
            put(p + "id", text(compound->id()));
            put(p + "name", text(compound->name()));
            put(p + "parentClipID", text(compound->parentClipID()));
            if (compound->nestedTimeline()) timeline(*compound->nestedTimeline(), p + "nested.");
        }
        for (const auto& [id, multicam] : model.multicamClips())
            multicamClip(*multicam, prefix + "multicam " + text(id) + ".");
        const auto& selection = model.selection();
        put(prefix + "selection.clips", sortedIDs(selection.selectedClipIDs));
        put(prefix + "selection.tracks", sortedIDs(selection.selectedTrackIDs));
        put(prefix + "selection.range", selection.selectedRange ? text(selection.selectedRange->start()) + " +" +
                                                                      text(selection.selectedRange->duration())
                                                                : "none");
    }

private:
    void put(const std::string& path, std::string value) { state_.fields[path] = std::move(value); }

    void clip(const ClipModel& c, const std::string& p) {
        put(p + "id", text(c.id()));
        put(p + "sourceAssetID", text(c.sourceAssetID()));
        put(p + "trackID", text(c.trackID()));
        put(p + "startTime", text(c.startTime()));
        put(p + "sourceIn", text(c.sourceIn()));
        put(p + "sourceOut", text(c.sourceOut()));
        put(p + "speed", text(c.speed()));
        put(p + "isEnabled", text(c.isEnabled()));
        put(p + "speedRamp", text(c.speedRamp()));
    }

    void subtitleTrack(const SubtitleTrackModel& t, const std::string& p) {
        put(p + "id", text(t.id()));
        put(p + "name", text(t.name()));
        put(p + "isMuted", text(t.isMuted()));
        put(p + "isLocked", text(t.isLocked()));
        put(p + "cueCount", text(static_cast<std::int64_t>(t.cues().size())));
        for (std::size_t i = 0; i < t.cues().size(); ++i) {
            const auto& cue = t.cues()[i];
            const std::string c = p + "cues[" + std::to_string(i) + "].";
            put(c + "id", text(cue.id));
            put(c + "text", text(cue.text));
            put(c + "startTime", text(cue.startTime));
            put(c + "endTime", text(cue.endTime));
            put(c + "style.fontName", text(cue.style.fontName));
            put(c + "style.fontSize", text(cue.style.fontSize));
            put(c + "style.textColor", text(cue.style.textColor));
            put(c + "style.backgroundColor", text(cue.style.backgroundColor));
            put(c + "style.position", text(cue.style.position));
            put(c + "style.alignment", text(cue.style.alignment));
            put(c + "style.isBold", text(cue.style.isBold));
            put(c + "style.isItalic", text(cue.style.isItalic));
        }
    }

    void marker(const TimelineMarker& m, const std::string& p) {
        put(p + "id", text(m.id));
        put(p + "name", text(m.name));
        put(p + "time", text(m.time));
        put(p + "duration", text(m.duration));
        put(p + "markerType", text(m.markerType));
        put(p + "color", text(m.color));
        put(p + "notes", text(m.notes));
        put(p + "clipID", text(m.clipID));
    }

    void multicamClip(const MulticamClipModel& m, const std::string& p) {
        put(p + "id", text(m.id()));
        put(p + "name", text(m.name()));
        put(p + "activeAngleIndex", text(m.activeAngleIndex()));
        put(p + "angleCount", text(static_cast<std::int64_t>(m.angles().size())));
        for (std::size_t i = 0; i < m.angles().size(); ++i) {
            const auto& a = m.angles()[i];
            const std::string q = p + "angles[" + std::to_string(i) + "].";
            put(q + "id", text(a.id));
            put(q + "name", text(a.name));
            put(q + "sourceAssetID", text(a.sourceAssetID));
            put(q + "sourceIn", text(a.sourceIn));
            put(q + "sourceOut", text(a.sourceOut));
        }
        std::string switches;
        for (const auto& s : m.angleSwitches()) switches += text(s.time) + "→" + text(s.angleIndex) + " ";
        put(p + "angleSwitches", switches);
    }

    TimelineState& state_;
};

}  // namespace

TimelineState captureState(const TimelineModel& timeline) {
    TimelineState state;
    Flattener(state).timeline(timeline, "");
    return state;
}

std::vector<std::string> differences(const TimelineState& expected, const TimelineState& actual) {
    std::vector<std::string> lines;
    auto e = expected.fields.begin();
    auto a = actual.fields.begin();
    while (e != expected.fields.end() || a != actual.fields.end()) {
        if (a == actual.fields.end() || (e != expected.fields.end() && e->first < a->first)) {
            lines.push_back(e->first + ": " + e->second + " → (missing)");
            ++e;
        } else if (e == expected.fields.end() || a->first < e->first) {
            lines.push_back(a->first + ": (missing) → " + a->second);
            ++a;
        } else {
            if (e->second != a->second) lines.push_back(e->first + ": " + e->second + " → " + a->second);
            ++e;
            ++a;
        }
    }
    return lines;
}

::testing::AssertionResult sameState(const TimelineState& expected, const TimelineState& actual) {
    const auto lines = differences(expected, actual);
    if (lines.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << lines.size() << " difference(s):";
    for (const auto& line : lines) failure << "\n  " << line;
    return failure;
}

}  // namespace TimelineKitTesting
