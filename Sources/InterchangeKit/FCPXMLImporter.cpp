/*
 * Builds an ImportedProject from XML start and end events in one pass over the document. Each open
 * element has an entry on a stack that hands its time origin, lane, visible range and enabled
 * state down to its children, so positions are settled while the tree is read. A clip that plays
 * media waits on its entry until its end tag, because its children can still change its speed.
 * Finished clips gather in lanes_, keyed by lane, and finish() turns them into named tracks once
 * the input has ended.
 */
#include "InterchangeKit/FCPXMLImporter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "InterchangeKit/FCPXMLElements.h"
#include "InterchangeKit/FCPXMLTime.h"
#include "InterchangeKit/FrameRate.h"
#include "InterchangeKit/XmlReader.h"
#include "Platform/Core/NumberParser.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
namespace NumberParser = Platform::Core::NumberParser;

namespace {

// Bounds a single lane attribute and also the sum of nested lanes; audioLaneZero lies just beyond
// it, so no lane read from a document can collide with that key.
constexpr std::int64_t maxLane = 1'000'000;

// Half-open: readMarker() counts a marker at begin as shown and one at end as hidden.
struct Range {
    Rational begin, end;
};

/// One open element of the timeline (or the elements around it).
struct Frame {
    std::string name;
    bool skipped = false;     ///< nothing inside is read (outside the timeline, an inactive audition pick)
    bool inTimeline = false;  ///< inside the timeline's sequence
    bool timed = false;       ///< has a local time line its children are placed on
    bool isSpine = false;
    bool storylineItem = false;    ///< a direct item of a storyline
    // Position minus start: an item at 10s with start 3s has origin 7s, so a child with offset 5s
    // lies at 12s.
    Rational origin;               ///< timeline position of local time 0
    std::optional<Range> visible;  ///< where content inside shows; none: unbounded
    std::int64_t trackLane = 0;
    std::string label;  ///< the item's name, or its container's when it has none
    bool enabled = true;
    int timedChildren = 0;
    std::set<std::string> channelComponentRefs;  ///< assets whose per-channel sound is already a clip here
    // A clip that plays media, completed at its end tag.
    struct Pending {
        // position is timeline time, while start is in the clip's own local time; finishClip()
        // turns start into a source time.
        std::string ref, name;
        Rational position, start, duration;
        bool audioOnly = false;
        std::optional<Rational> conformRate;
        std::vector<std::pair<Rational, Rational>> timeMap;
    };
    std::optional<Pending> pending;
};

bool isMediaReference(std::string_view name) {
    return name == "asset-clip" || name == "ref-clip" || name == "mc-clip" || name == "video" || name == "audio";
}

bool isTimedItem(std::string_view name) {
    return isMediaReference(name) || name == "clip" || name == "sync-clip" || name == "gap" || name == "transition" ||
           name == "title" || name == "caption" || name == "audition" || name == "live-drawing";
}

// The result may end before it begins when the two do not overlap; finishClip() drops clips left
// with such a range.
std::optional<Range> intersect(const std::optional<Range>& a, const Range& b) {
    if (!a) return b;
    return Range{std::max(a->begin, b.begin), std::min(a->end, b.end)};
}

/// The value of a piecewise-linear map at t (clamped to its ends).
Rational mapTime(const std::vector<std::pair<Rational, Rational>>& points, const Rational& t) {
    // Needs at least one point. Beyond either end the value runs on at normal speed: with points
    // (0, 0) and (10, 20), t = 4 gives 8 and t = 12 gives 22.
    if (t <= points.front().first) return points.front().second + (t - points.front().first);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t0, v0] = points[i - 1];
        const auto& [t1, v1] = points[i];
        if (t <= t1) return t1 == t0 ? v1 : v0 + (t - t0) * (v1 - v0) / (t1 - t0);
    }
    return points.back().second + (t - points.back().first);
}

class Reader final : public XmlHandler {
public:
    ImportedProject result;

    void startElement(std::string_view name, const XmlAttributes& attributes, std::size_t line) override {
        line_ = line;
        path_.emplace_back(name);
        // Points into frames_, so it must not be used after the push_back below, which may move
        // the entries.
        Frame* parent = frames_.empty() ? nullptr : &frames_.back();
        Frame frame;
        frame.name = std::string(name);
        // Skipping passes down to the whole subtree, but names are still checked, so an unknown
        // element in a newer document is refused here too. The entry is pushed all the same, to
        // keep the stack in step with the end tags.
        if (parent && parent->skipped) {
            frame.skipped = true;
            checkKnown(name);
            frames_.push_back(std::move(frame));
            return;
        }
        checkKnown(name);
        attributes_ = &attributes;
        // The root passes checkKnown() before its version is read; the check takes effect from its
        // children on.
        if (name == "fcpxml") readVersion();
        else if (name == "format" && within("resources")) readFormat();
        else if (name == "asset" && within("resources")) readAsset();
        else if (name == "media-rep") readMediaRepresentation();
        else if (name == "media" || name == "multicam") frame.skipped = true;  // inner sequences are not the timeline
        else if (name == "project") projectName_ = text("name");
        else if (name == "sequence") startSequence(frame, parent);
        else if (parent && parent->inTimeline) startTimelineElement(frame, *parent);
        frames_.push_back(std::move(frame));
    }

    void endElement(std::string_view) override {
        if (!frames_.empty()) {
            Frame& frame = frames_.back();
            // Must come before the pop, as the clip lives in that entry. No attributes are read
            // here: what the clip needs was copied at its start tag.
            if (frame.pending && !frame.skipped) finishClip(frame);
            frames_.pop_back();
        }
        if (!path_.empty()) path_.pop_back();
    }

    void finish() {
        if (!timelineChosen_)
            result.diagnostics.push_back("the document holds no project: there is no timeline to import");
        assembleTracks();
        // Markers arrive in document order, which need not be time order; equal times keep
        // document order.
        std::stable_sort(result.markers.begin(), result.markers.end(),
                         [](const ImportedMarker& a, const ImportedMarker& b) { return a.time < b.time; });
        // Looked up again at the end, so the size and frame duration are found wherever the format
        // stands in the document.
        if (const auto format = formats_.find(sequenceFormat_); format != formats_.end()) {
            result.formatWidth = format->second.width;
            result.formatHeight = format->second.height;
            if (format->second.frameDuration) result.frameDuration = *format->second.frameDuration;
        }
        // The map makes the lines come out in order of kind; two titles read "2 titles not
        // imported".
        for (const auto& [kind, count] : notImported_)
            result.diagnostics.push_back(std::to_string(count) + " " + kind + (count == 1 ? "" : "s") +
                                         " not imported");
    }

private:
    struct Format {
        std::int64_t width = 0, height = 0;
        std::optional<Rational> frameDuration;
    };

    std::string pathText() const {
        std::string text;
        for (const auto& name : path_) text += (text.empty() ? "" : "/") + name;
        return text;
    }

    // Called while an element is being opened, so line_ and path_ describe that element. The catch
    // in parse() is for XmlSyntaxError and does not rewrap this exception.
    [[noreturn]] void refuse(FCPXMLImportError::Kind kind, const std::string& detail) const {
        throw FCPXMLImportError(kind, "FCPXML line " + std::to_string(line_) + " (" + pathText() + "): " + detail,
                                line_, pathText());
    }

    // The last entry is the element itself and is left out, so path_ must not be empty;
    // startElement() pushes the name first.
    bool within(std::string_view ancestor) const {
        return std::find(path_.begin(), path_.end() - 1, ancestor) != path_.end() - 1;
    }

    void checkKnown(std::string_view name) const {
        if (newerVersion_ && !isKnownFCPXMLElement(name))
            refuse(FCPXMLImportError::Kind::unsupportedVersion,
                   "version " + version_ + " is newer than " + std::to_string(FCPXMLImporter::knownMajorVersion) + "." +
                       std::to_string(FCPXMLImporter::knownMinorVersion) + " and its element <" + std::string(name) +
                       "> is not known here");
    }

    // The fallback stands in for a missing attribute, not for an empty one: name="" stays empty.
    std::string text(std::string_view attribute, std::string_view fallback = "") const {
        const auto* value = attributes_->find(attribute);
        return std::string(value ? *value : fallback);
    }

    // A missing attribute means zero, while one that is present but unreadable refuses the whole
    // document.
    Rational time(std::string_view attribute) const {
        const auto* value = attributes_->find(attribute);
        if (!value) return Rational::zero();
        const auto parsed = parseFCPXMLTime(*value);
        if (!parsed)
            refuse(FCPXMLImportError::Kind::parsingFailed,
                   std::string(attribute) + "=\"" + std::string(*value) + "\" is not a time");
        return *parsed;
    }

    // Missing counts as 0, and the limit itself is still accepted, on either side of zero.
    std::int64_t integer(std::string_view attribute, std::int64_t limit) const {
        const auto* value = attributes_->find(attribute);
        if (!value) return 0;
        const auto parsed = NumberParser::parseInt64(*value, {.allowPlusSign = true});
        if (!parsed || *parsed > limit || *parsed < -limit)
            refuse(FCPXMLImportError::Kind::parsingFailed,
                   std::string(attribute) + "=\"" + std::string(*value) + "\" is not a number in range");
        return *parsed;
    }

    bool flag(std::string_view attribute) const { return text(attribute) == "1"; }

    void readVersion() {
        version_ = text("version");
        if (version_.empty()) return;
        // Major and minor are compared as whole numbers, not as a decimal: "1.9" is older than
        // 1.11, "1.12" is newer, and "2" counts as 2.0. A missing version is read like a known
        // one.
        const auto dot = version_.find('.');
        const auto major = NumberParser::parseInt64(std::string_view(version_).substr(0, dot));
        const auto minor = dot == std::string::npos
                               ? std::optional<std::int64_t>(0)
                               : NumberParser::parseInt64(std::string_view(version_).substr(dot + 1));
        if (!major || !minor)
            refuse(FCPXMLImportError::Kind::unsupportedVersion, "\"" + version_ + "\" is not a version");
        newerVersion_ = *major > FCPXMLImporter::knownMajorVersion ||
                        (*major == FCPXMLImporter::knownMajorVersion && *minor > FCPXMLImporter::knownMinorVersion);
    }

    void readFormat() {
        Format format;
        format.width = integer("width", 1'000'000);
        format.height = integer("height", 1'000'000);
        // Left unset when missing, since time() would give zero and startSequence() divides by
        // this value.
        if (attributes_->find("frameDuration")) format.frameDuration = time("frameDuration");
        formats_[text("id")] = format;
    }

    void readAsset() {
        result.assets.push_back({text("id"), text("name"), text("src"), time("start"), time("duration"),
                                 flag("hasVideo"), flag("hasAudio")});
    }

    void readMediaRepresentation() {
        // The entry of this element is not pushed yet, so the top of the stack is its parent, and
        // that asset is the last one added. A src on the asset itself wins, then the first
        // original-media one.
        if (frames_.empty() || frames_.back().name != "asset" || result.assets.empty()) return;
        const std::string kind = text("kind", "original-media");
        if (kind == "original-media" && result.assets.back().src.empty()) result.assets.back().src = text("src");
    }

    void startSequence(Frame& frame, const Frame* parent) {
        const bool isProjectSequence = parent && parent->name == "project" && !within("resources");
        // A sequence counts when it stands directly in a project outside the resources; others are
        // skipped with all they hold.
        if (!isProjectSequence) {
            frame.skipped = true;
            return;
        }
        if (timelineChosen_) {
            frame.skipped = true;
            ++notImported_["further project"];
            return;
        }
        timelineChosen_ = true;
        result.name = projectName_;
        sequenceFormat_ = text("format");
        result.timecodeStart = time("tcStart");
        result.dropFrame = text("tcFormat") == "DF";
        // The frame rate is the inverse of the frame duration: 1001/30000s gives 30000/1001. It
        // serves the conform rate in finishClip(), and the format must have been read by now.
        if (const auto format = formats_.find(sequenceFormat_);
            format != formats_.end() && format->second.frameDuration)
            sequenceRate_ = Rational(1, 1) / *format->second.frameDuration;
        frame.inTimeline = frame.timed = true;
        // Positions count from zero; timecodeStart is reported beside them and not added.
        frame.origin = Rational::zero();
    }

    void startTimelineElement(Frame& frame, Frame& parent) {
        frame.inTimeline = true;
        // A disabled container disables all it holds; a child can switch itself off but not back
        // on.
        frame.enabled = parent.enabled;
        const std::string_view name = frame.name;
        // The tests for a clip's retiming children and for markers must come before the one for
        // untimed parents, which would skip them.
        if (parent.pending && name == "conform-rate") return readConformRate(parent);
        if (parent.pending && name == "timeMap") return;  // its points belong to the clip
        // This element has no entry yet: the top of the stack is the timeMap and the one below it
        // is the clip.
        if (name == "timept" && frames_.size() >= 2 && frames_[frames_.size() - 2].pending &&
            parent.name == "timeMap") {
            frames_[frames_.size() - 2].pending->timeMap.emplace_back(time("time"), time("value"));
            return;
        }
        if (name == "marker" || name == "chapter-marker") {
            frame.skipped = true;
            return readMarker(name, parent);
        }
        if (!parent.timed) {
            frame.skipped = true;  // effects, markers, metadata …
            return;
        }
        if (name == "spine") return startSpine(frame, parent);
        if (!isTimedItem(name)) {
            frame.skipped = true;
            return;
        }
        // The counter moves for timed items alone, so a marker or effect ahead of the first pick
        // does not take its place.
        if (parent.name == "audition" && parent.timedChildren++ > 0) {
            frame.skipped = true;  // only the audition's active pick plays
            return;
        }
        // The call also records the asset, so it has to follow the audition test: a pick that does
        // not play must not claim the asset's sound.
        if (name == "audio" && attributes_->find("srcCh") && isRepeatedChannelComponent(text("ref"))) {
            frame.skipped = true;  // one clip plays every channel of its asset
            return;
        }
        // A lane counts from the item it stands in: connected to a storyline, or a layer of picture inside a
        // clip (a component on a lane of its own). Connected items hang from the storyline, uncut; layers show
        // within their clip. Sound inside a clip stays with it: its lanes only split its channels.
        const std::int64_t lane = integer("lane", maxLane);
        // A connected clip on lane 1 holding a video on lane 1 puts that video on track lane 2,
        // which becomes "V3".
        const bool connected = lane != 0 && (parent.storylineItem || parent.isSpine || parent.name == "sequence");
        const bool layer = lane != 0 && !connected && name != "audio";
        const Rational position = parent.origin + time("offset");
        const Rational start = time("start");
        const Rational duration = time("duration");
        frame.timed = true;
        frame.storylineItem = parent.isSpine || (parent.name == "audition" && parent.storylineItem);
        frame.origin = position - start;
        frame.trackLane = parent.trackLane + (connected || layer ? lane : 0);
        // Each lane is bounded, but nesting adds them up. A spine's own sum is tested here too,
        // when its first item opens.
        if (frame.trackLane > maxLane || frame.trackLane < -maxLane)
            refuse(FCPXMLImportError::Kind::parsingFailed, "lanes nest beyond " + std::to_string(maxLane));
        const Range own{position, position + duration};
        // Items that hang from a storyline start a fresh range; others are cut by their container:
        // 5s to 20s inside a container showing 0s to 10s leaves 5s to 10s.
        frame.visible = (frame.storylineItem || connected) ? std::optional<Range>(own) : intersect(parent.visible, own);
        // A missing attribute means enabled, which is why this does not use flag().
        if (text("enabled") == "0") frame.enabled = false;
        frame.label = name == "gap" ? parent.label : text("name", parent.label);  // a gap names nothing it holds

        if (name == "transition") {
            ++notImported_["transition"];
            // A transition on a storyline is counted and still placed on that storyline's lane. It
            // carries no asset, so it cannot bring a track into being by itself.
            if (frame.storylineItem) {
                const auto* transitionName = attributes_->find("name");
                ImportedClip clip{"",
                                  transitionName ? std::string(*transitionName) : "Transition",
                                  position,
                                  Rational::zero(),
                                  duration,
                                  frame.trackLane,
                                  true,
                                  true,
                                  transitionName ? std::optional<std::string>(*transitionName) : std::nullopt};
                lanes_[laneKey(frame.trackLane, false)].push_back(std::move(clip));
            }
        } else if (name == "title" || name == "caption" || name == "live-drawing") {
            ++notImported_[std::string(name)];
        } else if (isMediaReference(name) && attributes_->find("ref")) {
            // Without a ref the element is just a container for what it holds. With one, the clip
            // waits for a conform-rate or timeMap among its children.
            frame.pending =
                Frame::Pending{text("ref"), frame.label, position, start, duration, name == "audio", {}, {}};
        }
    }

    /// A marker at its time in the local time of the item it stands in, unless that item hides it.
    void readMarker(std::string_view name, const Frame& parent) {
        const Rational at = parent.origin + time("start");
        // Markers standing directly in the sequence or a spine are counted as not imported, as are
        // hidden ones.
        const bool onItem = parent.timed && parent.name != "sequence" && !parent.isSpine;
        const bool shown = !parent.visible || (parent.visible->begin <= at && at < parent.visible->end);
        if (!onItem || !shown || !at.isValid()) {
            ++notImported_["marker"];
            return;
        }
        ImportedMarker marker{text("value"), at, ImportedMarker::Kind::standard, text("note")};
        if (name == "chapter-marker") marker.kind = ImportedMarker::Kind::chapter;
        else if (attributes_->find("completed"))
            marker.kind = flag("completed") ? ImportedMarker::Kind::completed : ImportedMarker::Kind::toDo;
        result.markers.push_back(std::move(marker));
    }

    void startSpine(Frame& frame, const Frame& parent) {
        const std::int64_t lane = integer("lane", maxLane);
        frame.timed = frame.isSpine = true;
        // A spine has no start to subtract: with offset 4s in an item whose origin is 7s, its
        // local zero lies at 11s.
        frame.origin = parent.origin + time("offset");
        frame.trackLane = parent.trackLane + ((parent.storylineItem || parent.name == "sequence") ? lane : 0);
        frame.storylineItem = false;
        frame.visible = (parent.name == "sequence" || lane != 0) ? std::nullopt : parent.visible;
    }

    void readConformRate(Frame& clipFrame) {
        // With scaling switched off the rate is ignored and the clip keeps normal speed.
        if (text("scaleEnabled", "1") == "0") return;
        const auto* rate = attributes_->find("srcFrameRate");
        if (!rate) return;
        const auto parsed = frameRateFromText(*rate);
        if (!parsed)
            refuse(FCPXMLImportError::Kind::parsingFailed,
                   "srcFrameRate=\"" + std::string(*rate) + "\" is not a frame rate");
        clipFrame.pending->conformRate = *parsed;
    }

    /// Multichannel sound is written as one audio component per channel (or channel group) of one asset,
    /// inside one clip: true for every component of an asset after the first in the clip around it.
    bool isRepeatedChannelComponent(const std::string& ref) {
        // Passes over enclosing video and audio elements to the clip around them, whose set is
        // shared by its components. For one asset with srcCh 1 and then 2, the first insert
        // succeeds and the second reports a repeat.
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            if (frame->name == "video" || frame->name == "audio") continue;
            return !frame->channelComponentRefs.insert(ref).second;
        }
        return false;
    }

    /// Sound never joins a video track: audio elements on the primary storyline's lane or above it have
    /// an audio track of their own.
    static std::int64_t laneKey(std::int64_t lane, bool audioOnly) {
        // Audio elements on lanes 0 and 2 share one key, while one on lane -1 keeps it and meets
        // whatever else is on that lane.
        return audioOnly && lane >= 0 ? audioLaneZero : lane;
    }

    void finishClip(Frame& frame) {
        auto& pending = *frame.pending;
        Rational sourceStart = pending.start;
        Rational speed(1, 1);
        // A retiming map takes precedence over a conform rate, and its whole curve is reduced to
        // one average speed. The duration test guards the division.
        if (pending.timeMap.size() >= 2 && pending.duration > Rational::zero()) {
            sourceStart = mapTime(pending.timeMap, pending.start);
            speed = (mapTime(pending.timeMap, pending.start + pending.duration) - sourceStart) / pending.duration;
        } else if (pending.conformRate && sequenceRate_.isValid()) {
            // Media of 24 frames per second in a sequence of 25 plays at speed 25/24.
            speed = sequenceRate_ / *pending.conformRate;
        }
        const Range own{pending.position, pending.position + pending.duration};
        const Range shown = frame.visible.value_or(own);
        const Rational begin = std::max(own.begin, shown.begin), end = std::min(own.end, shown.end);
        // Cutting the head moves the source by the cut times the speed: a clip at 10s with source
        // start 5s and speed 2, shown from 12s to 16s, starts at source 9s and lasts 4s.
        sourceStart = sourceStart + (begin - own.begin) * speed;
        // Tested before begin and end are compared, so that a clip whose times cannot be held
        // exactly is counted instead of placed wrongly.
        if (!begin.isValid() || !end.isValid() || !sourceStart.isValid() || !speed.isValid()) {
            ++notImported_["clip beyond exact time arithmetic"];
            return;
        }
        // A clip with a zero duration of its own is not dropped here.
        if (end <= begin && pending.duration > Rational::zero()) return;  // hidden by its container
        lanes_[laneKey(frame.trackLane, pending.audioOnly)].push_back(
            ImportedClip{pending.ref, pending.name, begin, sourceStart, end - begin, frame.trackLane, frame.enabled,
                         false, std::nullopt, speed});
    }

    void assembleTracks() {
        const auto sorted = [](std::vector<ImportedClip> clips) {
            // Clips arrive in the order of their end tags, so inner ones come before their
            // container; they need sorting by offset.
            std::stable_sort(clips.begin(), clips.end(),
                             [](const ImportedClip& a, const ImportedClip& b) { return a.offset < b.offset; });
            return clips;
        };
        const auto add = [&](std::string name, CoreMediaPlus::TrackType type, const std::vector<ImportedClip>& clips) {
            // A lane with nothing but transitions gives no track.
            const bool playsMedia = std::any_of(clips.begin(), clips.end(), [](const ImportedClip& clip) {
                return !clip.isTransition && !clip.assetRef.empty();
            });
            if (playsMedia) result.tracks.push_back({std::move(name), type, sorted(clips)});
        };
        if (const auto primary = lanes_.find(0); primary != lanes_.end())
            add("V1", CoreMediaPlus::TrackType::video, primary->second);
        // Keys ascend, so walking backwards visits -1 before -2; negating the key gives the number
        // in the name.
        for (auto lane = lanes_.rbegin(); lane != lanes_.rend(); ++lane)  // A1, the lane nearest the spine, first
            if (lane->first < 0 && lane->first != audioLaneZero)
                add("A" + std::to_string(-lane->first), CoreMediaPlus::TrackType::audio, lane->second);
        if (const auto zero = lanes_.find(audioLaneZero); zero != lanes_.end())
            add("A0", CoreMediaPlus::TrackType::audio, zero->second);
        // V1 is the primary storyline, so lane 1 becomes "V2".
        for (const auto& [lane, clips] : lanes_)
            if (lane > 0) add("V" + std::to_string(lane + 1), CoreMediaPlus::TrackType::video, clips);
    }

    static constexpr std::int64_t audioLaneZero = -maxLane - 1;  // below every real lane, never negated

    std::vector<Frame> frames_;
    std::vector<std::string> path_;
    std::size_t line_ = 0;
    // Set by startElement() and meant for the helpers it calls; it must not be read from
    // endElement() or finish().
    const XmlAttributes* attributes_ = nullptr;
    std::string version_;
    bool newerVersion_ = false;
    bool timelineChosen_ = false;
    std::string projectName_;
    std::string sequenceFormat_;
    // Stays invalid when the sequence's format gives no frame duration, and conform rates then
    // have no effect.
    Rational sequenceRate_ = Rational::invalid();
    std::map<std::string, Format> formats_;
    std::map<std::int64_t, std::vector<ImportedClip>> lanes_;
    std::map<std::string, int> notImported_;
};

}  // namespace

ImportedProject FCPXMLImporter::parse(std::string_view bytes) const {
    Reader reader;
    try {
        readXml(bytes, reader);
    } catch (const XmlSyntaxError& error) {
        throw FCPXMLImportError(FCPXMLImportError::Kind::parsingFailed, std::string("FCPXML: ") + error.what(),
                                error.line(), error.path());
    }
    reader.finish();
    // The result is a member, so it would be copied without the move.
    return std::move(reader.result);
}

}  // namespace InterchangeKit
