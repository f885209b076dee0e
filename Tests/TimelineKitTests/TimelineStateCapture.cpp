/*
 * Turns a timeline into one text and, when two such texts differ, names the paths that do.
 * captureState runs a Flattener over the model: it walks tracks, clips, markers, tables and
 * selection, and puts the current path prefix in front of each line. Scope objects lengthen that
 * prefix and cut it back as blocks end, while Writer appends each value to the same text.
 * sameState asks differences, which compares the two texts whole and splits them into maps by path
 * when they are unequal.
 */
#include "TimelineStateCapture.h"

#include "CoreMediaPlus/NamedEnum.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace TimelineKitTesting {
namespace {

using namespace TimelineKit;

/// Appends values to one text without making a string per value.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void value(std::int64_t v) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // can't run out of room and its error code isn't looked at. to_chars writes no terminator;
        // the returned end pointer bounds the append.
        char buffer[24];
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    }
    void value(bool v) { out_ += v ? "true" : "false"; }
    void value(double v) {
        char buffer[32];  // the shortest text that reads back as the same double
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    }
    void value(const Rational& v) {
        // An invalid time gets a word of its own, so it can't be mistaken for a fraction and its
        // numerator and denominator don't reach the text.
        if (!v.isValid()) {
            out_ += "invalid";
            return;
        }
        value(v.numerator());
        out_ += '/';
        value(v.denominator());
    }
    void value(const Uuid& v) {
        // The bytes in hexadecimal, here rather than through the id's own text: this loop is optimised in the
        // sanitizer builds, the library's is not, and a capture writes every id of the timeline.
        static constexpr char digits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < v.bytes().size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) out_ += '-';  // the 8-4-4-4-12 form
            const std::uint8_t byte = v.bytes()[i];
            // High half first: the byte 0xA7 gives 10, written A, and then 7.
            out_ += digits[byte >> 4];
            out_ += digits[byte & 15];
        }
    }
    void value(const std::string& v) {
        out_ += '"';
        for (const char c : v) {
            // fields() cuts the text at line breaks, so a raw one inside a name would end its line
            // early. Doubling the backslash keeps a text holding a backslash and an n apart from
            // one holding a real line break. The quotes keep the string none apart from an empty
            // optional.
            if (c == '\\' || c == '\n') out_ += '\\';
            out_ += c == '\n' ? 'n' : c;
        }
        out_ += '"';
    }
    template <CoreMediaPlus::NamedEnum E>
    void value(E v) {
        out_ += CoreMediaPlus::rawValue(v);
    }
    void value(const SubtitleColor& c) {
        value(c.r);
        out_ += ',';
        value(c.g);
        out_ += ',';
        value(c.b);
        out_ += ',';
        value(c.a);
    }
    // Keyframes are written one after another in stored order. A curve without keyframes writes
    // nothing, which inside an optional still differs from an absent curve, written as none.
    void value(const CoreMediaPlus::TimeRemapCurve& curve) {
        for (const auto& k : curve.keyframes) {
            out_ += '(';
            value(k.outputTime);
            out_ += "→";
            value(k.sourceTime);
            out_ += " out ";
            value(k.outTangent.x);
            out_ += ',';
            value(k.outTangent.y);
            out_ += " in ";
            value(k.inTangent.x);
            out_ += ',';
            value(k.inTangent.y);
            out_ += ')';
        }
    }
    template <class T>
    void value(const std::optional<T>& v) {
        if (v) value(*v);
        else out_ += "none";
    }
    void text(std::string_view text) { out_ += text; }

private:
    std::string& out_;
};

// Two selections holding the same ids write the same line, whatever order their containers iterate
// in.
template <class Container>
std::vector<Uuid> sortedIDs(const Container& ids) {
    std::vector<Uuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Walking a table by sorted key keeps its iteration order out of the text; otherwise equal tables
// could give unequal captures.
template <class Table>
std::vector<Uuid> sortedKeys(const Table& table) {
    std::vector<Uuid> keys;
    keys.reserve(table.size());
    for (const auto& entry : table) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// One walk over a timeline. out_ and write_ append to the same string, so calls must be made in
// the order the text is to read, and path_ holds the prefix of the level being written.
class Flattener {
public:
    explicit Flattener(std::string& out) : out_(out), write_(out) {}

    void timeline(const TimelineModel& model) {
        put("duration", model.duration());
        for (std::size_t i = 0; i < model.videoTracks().size(); ++i) {
            const auto& t = *model.videoTracks()[i];
            // The name passed in brings the opening bracket and Scope adds the closing one, so the
            // first track's lines start with "videoTracks[0].". It has to be a named local: a
            // temporary would cut the prefix back before the first put.
            const Scope scope(*this, "videoTracks[", i);
            put("id", t.id());
            put("name", t.name());
            put("isMuted", t.isMuted());
            put("isLocked", t.isLocked());
        }
        for (std::size_t i = 0; i < model.audioTracks().size(); ++i) {
            const auto& t = *model.audioTracks()[i];
            const Scope scope(*this, "audioTracks[", i);
            put("id", t.id());
            put("name", t.name());
            put("isMuted", t.isMuted());
            put("isLocked", t.isLocked());
            put("isSolo", t.isSolo());
            put("volume", t.volume());
            put("pan", t.pan());
        }
        for (std::size_t i = 0; i < model.subtitleTracks().size(); ++i) {
            const Scope scope(*this, "subtitleTracks[", i);
            subtitleTrack(*model.subtitleTracks()[i]);
        }
        // Clips go by id and tracks by index. A new clip therefore adds its own lines and leaves
        // the other clips' paths alone, while a track inserted at 0 shifts the paths of the tracks
        // behind it.
        for (const auto& id : sortedKeys(model.allClips())) {
            const Scope scope(*this, "clip ", id);
            clip(*model.allClips().find(id));
        }
        for (std::size_t i = 0; i < model.markerManager().markers().size(); ++i) {
            const Scope scope(*this, "markers[", i);
            marker(model.markerManager().markers()[i]);
        }
        for (const auto& id : sortedKeys(model.compoundClips())) {
            const auto& compound = *model.compoundClips().at(id);
            const Scope scope(*this, "compound ", id);
            put("id", compound.id());
            put("name", compound.name());
            put("parentClipID", compound.parentClipID());
            // A compound without a nested timeline writes no nested line, so having one on one
            // side alone shows up as missing paths. The recursion starts with the prefix "compound
            // <id>.nested.", which keeps its lines apart from the outer timeline's.
            if (compound.nestedTimeline()) {
                const Scope nested(*this, "nested");
                timeline(*compound.nestedTimeline());
            }
        }
        for (const auto& id : sortedKeys(model.multicamClips())) {
            const Scope scope(*this, "multicam ", id);
            multicamClip(*model.multicamClips().at(id));
        }
        const auto& selection = model.selection();
        put("selection.clips", sortedIDs(selection.selectedClipIDs));
        put("selection.tracks", sortedIDs(selection.selectedTrackIDs));
        if (selection.selectedRange) {
            line("selection.range");
            // Built by hand because the value has two parts: a start of 2 and a duration of 3 read
            // "2/1 +3/1".
            write_.value(selection.selectedRange->start());
            write_.text(" +");
            write_.value(selection.selectedRange->duration());
            write_.text("\n");
        } else {
            put("selection.range", "none");
        }
    }

private:
    /// A path prefix for the lines written while it lives: the name, an index or id, and a dot.
    class Scope {
    public:
        /// "name." (a nested level).
        Scope(Flattener& flattener, std::string_view name) : Scope(flattener) { path() += name, path() += '.'; }
        /// "name[index]." (one of a list).
        Scope(Flattener& flattener, std::string_view name, std::size_t index) : Scope(flattener) {
            path() += name;
            Writer(path()).value(static_cast<std::int64_t>(index));
            path() += "].";
        }
        /// "name id." (one of a table).
        Scope(Flattener& flattener, std::string_view name, const Uuid& id) : Scope(flattener) {
            path() += name;
            Writer(path()).value(id);
            path() += '.';
        }
        // Cuts the prefix back to its length before this scope. That works because scopes end in
        // the reverse order of their making, as nested blocks do.
        ~Scope() { path().resize(length_); }
        // A copy's destructor would cut the prefix while the original scope still needs it.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        // The public constructors delegate here first, so the length is taken before they append
        // anything. The object also counts as built from then on, and its destructor runs even if
        // an append throws.
        explicit Scope(Flattener& flattener) : flattener_(flattener), length_(flattener.path_.size()) {}
        std::string& path() { return flattener_.path_; }
        Flattener& flattener_;
        std::size_t length_;
    };

    // Leaves the line open: the caller writes the value and the line break that ends it.
    void line(std::string_view name) {
        out_ += path_;
        out_ += name;
        out_ += " = ";
    }
    template <class T>
    void put(std::string_view name, const T& value) {
        line(name);
        write_.value(value);
        out_ += '\n';
    }
    // Without this overload a size would reach Writer::value, where the integer, bool and double
    // versions fit equally well and the call would be ambiguous.
    void put(std::string_view name, std::size_t count) { put(name, static_cast<std::int64_t>(count)); }
    // Chosen over the template for a literal. Through the template the literal would reach
    // value(bool), since a pointer converts to bool ahead of std::string, and "none" would come
    // out as true.
    void put(std::string_view name, const char* raw) {
        line(name);
        out_ += raw;
        out_ += '\n';
    }
    // Each id is followed by a space; an empty list leaves an empty value, which fields() still
    // records under its path.
    void put(std::string_view name, const std::vector<Uuid>& ids) {
        line(name);
        for (const auto& id : ids) {
            write_.value(id);
            out_ += ' ';
        }
        out_ += '\n';
    }

    void clip(const ClipModel& c) {
        put("id", c.id());
        put("sourceAssetID", c.sourceAssetID());
        put("trackID", c.trackID());
        put("startTime", c.startTime());
        put("sourceIn", c.sourceIn());
        put("sourceOut", c.sourceOut());
        put("speed", c.speed());
        put("isEnabled", c.isEnabled());
        put("speedRamp", c.speedRamp());
    }

    void subtitleTrack(const SubtitleTrackModel& t) {
        put("id", t.id());
        put("name", t.name());
        put("isMuted", t.isMuted());
        put("isLocked", t.isLocked());
        put("cueCount", t.cues().size());
        for (std::size_t i = 0; i < t.cues().size(); ++i) {
            const auto& cue = t.cues()[i];
            const Scope scope(*this, "cues[", i);
            put("id", cue.id);
            put("text", cue.text);
            put("startTime", cue.startTime);
            put("endTime", cue.endTime);
            put("style.fontName", cue.style.fontName);
            put("style.fontSize", cue.style.fontSize);
            put("style.textColor", cue.style.textColor);
            put("style.backgroundColor", cue.style.backgroundColor);
            put("style.position", cue.style.position);
            put("style.alignment", cue.style.alignment);
            put("style.isBold", cue.style.isBold);
            put("style.isItalic", cue.style.isItalic);
        }
    }

    void marker(const TimelineMarker& m) {
        put("id", m.id);
        put("name", m.name);
        put("time", m.time);
        put("duration", m.duration);
        put("markerType", m.markerType);
        put("color", m.color);
        put("notes", m.notes);
        put("clipID", m.clipID);
    }

    void multicamClip(const MulticamClipModel& m) {
        put("id", m.id());
        put("name", m.name());
        put("activeAngleIndex", m.activeAngleIndex());
        put("angleCount", m.angles().size());
        for (std::size_t i = 0; i < m.angles().size(); ++i) {
            const auto& a = m.angles()[i];
            const Scope scope(*this, "angles[", i);
            put("id", a.id);
            put("name", a.name);
            put("sourceAssetID", a.sourceAssetID);
            put("sourceIn", a.sourceIn);
            put("sourceOut", a.sourceOut);
        }
        // All switches share one line, so a change to any of them is reported as one difference
        // showing both whole lists.
        line("angleSwitches");
        for (const auto& s : m.angleSwitches()) {
            write_.value(s.time);
            out_ += "→";
            write_.value(s.angleIndex);
            out_ += ' ';
        }
        out_ += '\n';
    }

    std::string& out_;
    Writer write_;
    std::string path_;
};

}  // namespace

std::map<std::string, std::string> TimelineState::fields() const {
    std::map<std::string, std::string> fields;
    std::string_view rest = lines;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // Without a final line break, end is npos and substr takes all that is left; the next
        // statement then empties rest, which ends the loop.
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The first separator is the right one, since paths are made of fixed names, indices and
        // ids. In markers[0].notes = "a = b" the value stays whole.
        const auto separator = line.find(" = ");
        if (separator == std::string_view::npos) continue;
        fields.emplace(std::string(line.substr(0, separator)), std::string(line.substr(separator + 3)));
    }
    return fields;
}

TimelineState captureState(const TimelineModel& timeline) {
    TimelineState state;
    // The Flattener holds references to state.lines but lives only for this statement, so the text
    // is complete before state is returned.
    Flattener(state.lines).timeline(timeline);
    return state;
}

std::vector<std::string> differences(const TimelineState& expectedState, const TimelineState& actualState) {
    std::vector<std::string> lines;
    // Equal captures, the usual case for a passing check, return before any map is built.
    if (expectedState == actualState) return lines;
    const auto expected = expectedState.fields();
    const auto actual = actualState.fields();
    auto e = expected.begin();
    auto a = actual.begin();
    while (e != expected.end() || a != actual.end()) {
        // Both maps are sorted by path, so one walk pairs them. With expected paths a, b and
        // actual paths b, c, it reports a as missing, compares the two b values, then reports c as
        // extra. The end checks come first so that no end iterator is read.
        if (a == actual.end() || (e != expected.end() && e->first < a->first)) {
            lines.push_back(e->first + ": " + e->second + " → (missing)");
            ++e;
        } else if (e == expected.end() || a->first < e->first) {
            lines.push_back(a->first + ": (missing) → " + a->second);
            ++a;
        } else {
            if (e->second != a->second) lines.push_back(e->first + ": " + e->second + " → " + a->second);
            ++e;
            ++a;
        }
    }
    // Lines in another order with the same fields: the captures differ only in how they were written.
    if (lines.empty()) lines.push_back("(the same fields, written in another order)");
    return lines;
}

::testing::AssertionResult sameState(const TimelineState& expected, const TimelineState& actual) {
    const auto lines = differences(expected, actual);
    // An empty list means equality, because differences puts at least one line in its result for
    // unequal captures.
    if (lines.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << lines.size() << " difference(s):";
    for (const auto& line : lines) failure << "\n  " << line;
    return failure;
}

}  // namespace TimelineKitTesting
