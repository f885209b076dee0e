/*
 * Walks a loaded project from its frame rate through its sequences to its media bin, and either
 * throws a KeyPathError at the first rule that refuses it or edits the project in place and adds a
 * line to the report. Within a sequence the tracks, clips, effects and cues come first, because
 * transitions are judged by the clip ids collected on the way; compound clips lead back into the
 * same sequence check. A throw can leave the project partly edited, so the caller must then
 * discard it.
 */
#include "OrvantaAPI/Persistence/ProjectLoadChecks.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "EffectsEngine/EffectValueChecks.h"
#include "OrvantaAPI/Handlers/EditLimits.h"
#include "ProjectModel/KeyPathError.h"

namespace OrvantaAPI {

namespace {

using CoreMediaPlus::ParameterValue;
using Platform::Core::Uuid;
using ProjectModel::KeyPathError;

// Key paths are built only for what is refused or reported: a project of 100,000 clips makes none.

std::string member(const std::string& path, std::string_view key) {
    return KeyPathError::joined(path, KeyPathError::memberSegment(key));
}

std::string element(const std::string& path, std::size_t index) {
    return KeyPathError::joined(path, KeyPathError::indexSegment(index));
}

/// Refuses the file when the value at `path()` breaks a rule.
template <class Path>
void require(const std::optional<std::string>& refusal, Path path) {
    // `path` is called only on a refusal, so a value that passes costs one test and no string.
    if (refusal) throw KeyPathError(KeyPathError::Kind::dataCorrupted, path(), *refusal);
}

/// The ids of one kind of item met so far: a second item under an id is refused, as the commands refuse an
/// addition under an id in use ("<What> already exists: <ID>").
class IdsInUse {
public:
    // Only a view of `what` is kept, so the text must outlive the object; the callers here pass
    // string literals.
    explicit IdsInUse(std::string_view what) : what_(what) {}

    template <class Path>
    void add(const Uuid& id, Path path) {
        // `second` is false when the id was already in the set, so one lookup both tests and
        // records. The first item under an id passes and the second throws with its own path.
        if (!ids_.insert(id).second)
            throw KeyPathError(KeyPathError::Kind::dataCorrupted, path(),
                               std::string(what_) + " already exists: " + id.string());
    }
    bool contains(const Uuid& id) const { return ids_.contains(id); }

private:
    std::string_view what_;
    std::unordered_set<Uuid> ids_;
};

/// Keeps the items for which `keep(item, index)` answers true, in their order.
template <class T, class Keep>
void keepOnly(std::vector<T>& items, Keep keep) {
    // Survivors move into a new vector, so the index given to `keep` stays the item's position in
    // the file: with items 0, 1 and 2 and item 1 dropped, the last is still reported as 2. If
    // `keep` throws, `items` is left partly moved from.
    std::vector<T> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (keep(items[i], i)) kept.push_back(std::move(items[i]));
    items = std::move(kept);
}

// Carries the report through one walk and is used once, since run() hands the report away. The id
// sets are locals of the methods instead, which sets their scope: clip, track, effect and cue ids
// must differ within one sequence, but a nested sequence starts with empty sets and may repeat
// them.
class ProjectLoadCheck {
public:
    ProjectLoadReport run(ProjectModel::Project& project) {
        require(frameRateRefusal(project.settings.frameRate), [] { return std::string("settings.frameRate"); });
        for (std::size_t s = 0; s < project.sequences.size(); ++s)
            checkSequence(project.sequences[s], element("sequences", s));
        // One set serves the whole folder tree, so two items in different folders may not share an
        // id either.
        IdsInUse binItems("Media item");
        checkBinFolder(project.bin, "bin", binItems);
        return std::move(report_);
    }

private:
    void leftOut(const std::string& path, const std::string& rule) { report_.push_back(path + " left out: " + rule); }

    void checkSequence(ProjectModel::Sequence& sequence, const std::string& path) {
        // Declared outside the track loop, so an id repeated on two different tracks is caught
        // too.
        IdsInUse tracks("Track"), clips("Clip"), effects("Effect"), cues("Subtitle cue");
        for (std::size_t t = 0; t < sequence.tracks.size(); ++t) {
            auto& track = sequence.tracks[t];
            const auto trackPath = [&] { return element(member(path, "tracks"), t); };
            tracks.add(track.id, [&] { return member(trackPath(), "id"); });
            // What the track cannot show would play, export or be dropped by the next save unseen.
            const bool isSubtitleTrack = track.trackType == CoreMediaPlus::TrackType::subtitle;
            if (isSubtitleTrack && !track.clips.empty())
                throw KeyPathError(KeyPathError::Kind::dataCorrupted, member(trackPath(), "clips"),
                                   "A subtitle track holds no clips");
            if (!isSubtitleTrack && track.cues && !track.cues->empty())
                throw KeyPathError(KeyPathError::Kind::dataCorrupted, member(trackPath(), "cues"),
                                   "Only a subtitle track holds subtitle cues");
            for (std::size_t c = 0; c < track.clips.size(); ++c)
                checkClip(
                    track.clips[c], [&] { return element(member(trackPath(), "clips"), c); }, clips, effects);
            if (track.cues) checkCues(*track.cues, member(trackPath(), "cues"), cues);
        }
        IdsInUse markers("Marker");
        for (std::size_t m = 0; m < sequence.markers.size(); ++m) {
            const auto markerPath = [&] { return element(member(path, "markers"), m); };
            markers.add(sequence.markers[m].id, [&] { return member(markerPath(), "id"); });
            require(timeRefusal(sequence.markers[m].time, "time"), [&] { return member(markerPath(), "time"); });
        }
        // Must follow the track loop: `clips` is complete only then, and a transition checked
        // earlier would be left out because its clip had not been met yet.
        if (sequence.transitions) checkTransitions(*sequence.transitions, member(path, "transitions"), clips);
        if (sequence.compoundClips) checkCompounds(*sequence.compoundClips, member(path, "compoundClips"));
        if (sequence.multicamClips) checkMulticams(*sequence.multicamClips, member(path, "multicamClips"));
    }

    /// Each nested sequence is held to the limits of a sequence of its own.
    void checkCompounds(std::vector<ProjectModel::CompoundClipData>& compounds, const std::string& path) {
        IdsInUse ids("Compound clip");
        for (std::size_t i = 0; i < compounds.size(); ++i) {
            ids.add(compounds[i].id, [&] { return member(element(path, i), "id"); });
            // The recursion ends at a sequence without compound clips. The path grows with the
            // depth, so a report line from a nested sequence still leads there from the top of the
            // project.
            checkSequence(compounds[i].sequence, member(element(path, i), "sequence"));
        }
    }

    void checkMulticams(const std::vector<ProjectModel::MulticamClipData>& multicams, const std::string& path) {
        IdsInUse ids("Multicam clip");
        for (std::size_t m = 0; m < multicams.size(); ++m) {
            const auto multicamPath = [&] { return element(path, m); };
            ids.add(multicams[m].id, [&] { return member(multicamPath(), "id"); });
            const auto& angles = multicams[m].angles;
            for (std::size_t a = 0; a < angles.size(); ++a) {
                const auto anglePath = [&] { return element(member(multicamPath(), "angles"), a); };
                require(timeRefusal(angles[a].sourceIn, "sourceIn"), [&] { return member(anglePath(), "sourceIn"); });
                require(timeRefusal(angles[a].sourceOut, "sourceOut"),
                        [&] { return member(anglePath(), "sourceOut"); });
                // Both ends have passed their own limits by now. The range rule concerns the pair,
                // so a refusal names the angle and not one of its fields.
                require(sourceRangeRefusal(angles[a].sourceIn, angles[a].sourceOut), anglePath);
            }
            const auto& switches = multicams[m].angleSwitches;
            for (std::size_t s = 0; s < switches.size(); ++s)
                require(timeRefusal(switches[s].time, "time"),
                        [&] { return member(element(member(multicamPath(), "angleSwitches"), s), "time"); });
        }
    }

    template <class Path>
    void checkClip(ProjectModel::ClipData& clip, Path path, IdsInUse& clips, IdsInUse& effects) {
        clips.add(clip.id, [&] { return member(path(), "id"); });
        require(clipStartRefusal(clip.startTime, "startTime"), [&] { return member(path(), "startTime"); });
        require(timeRefusal(clip.sourceIn, "sourceIn"), [&] { return member(path(), "sourceIn"); });
        require(timeRefusal(clip.sourceOut, "sourceOut"), [&] { return member(path(), "sourceOut"); });
        require(sourceRangeRefusal(clip.sourceIn, clip.sourceOut), path);
        // An invalid speed (a zero denominator) counts as zero.
        require(speedRefusal(clip.speed.seconds()), [&] { return member(path(), "speed"); });
        for (std::size_t e = 0; e < clip.effects.size(); ++e) {
            auto& effect = clip.effects[e];
            const auto effectPath = [&] { return element(member(path(), "effects"), e); };
            effects.add(effect.id, [&] { return member(effectPath(), "id"); });
            checkEffect(effect, effectPath);
        }
    }

    /// A value the effect cannot hold is left out; a number beyond its range is brought within it.
    template <class Path>
    std::optional<ParameterValue> heldValue(const std::string& effectID, const std::string& parameter,
                                            ParameterValue value, Path path) {
        // First asks whether the value is refused at all, then whether its kind is the reason. A
        // wrong kind cannot be mended and gives nullopt, which tells the caller to drop the entry.
        // Otherwise only the range is broken: for a parameter from 0 to 1, a stored 3 comes back
        // as 1 with one line in the report.
        const auto refusal = EffectsEngine::parameterValueRefusal(effectID, parameter, value);
        if (!refusal) return value;
        if (EffectsEngine::kindRefusal(effectID, parameter, value)) {
            leftOut(path(), *refusal);
            return std::nullopt;
        }
        report_.push_back(path() + " brought within range: " + *refusal);
        return EffectsEngine::valueWithinRange(effectID, parameter, std::move(value));
    }

    template <class Path>
    void checkEffect(ProjectModel::EffectData& effect, Path path) {
        // A name the effect does not have does nothing and could not be given back by an undo.
        const auto unknownName = [&](const std::string& parameter) {
            return EffectsEngine::parameterNameRefusal(effect.effectID, parameter);
        };
        // The iterator advances by hand only when the entry stays, because erase already returns
        // the next one. The path reads the entry's key, so it has to be built before the erase
        // destroys that key.
        for (auto it = effect.parameters.begin(); it != effect.parameters.end();) {
            const auto parameterPath = [&] { return member(member(path(), "parameters"), it->first); };
            if (const auto refusal = unknownName(it->first)) {
                leftOut(parameterPath(), *refusal);
                it = effect.parameters.erase(it);
            } else if (auto value = heldValue(effect.effectID, it->first, it->second, parameterPath)) {
                // heldValue worked on a copy, so its result is written back whether or not it was
                // changed.
                it->second = std::move(*value);
                ++it;
            } else {
                it = effect.parameters.erase(it);
            }
        }
        // The name rule is the same as for parameters, but values are judged one by one: a refused
        // value costs that keyframe and not the others under the name.
        for (auto it = effect.keyframes.begin(); it != effect.keyframes.end();) {
            const auto trackPath = [&] { return member(member(path(), "keyframes"), it->first); };
            if (const auto refusal = unknownName(it->first)) {
                leftOut(trackPath(), *refusal);
                it = effect.keyframes.erase(it);
                continue;
            }
            keepOnly(it->second, [&](ProjectModel::KeyframeData& keyframe, std::size_t k) {
                const auto keyframePath = [&] { return element(trackPath(), k); };
                // A time beyond the limit fails the whole load, whereas a value of the wrong kind
                // only drops this keyframe.
                require(timeRefusal(keyframe.time, "time"), [&] { return member(keyframePath(), "time"); });
                const auto valuePath = [&] { return member(keyframePath(), "value"); };
                auto value = heldValue(effect.effectID, it->first, keyframe.value, valuePath);
                if (value) keyframe.value = std::move(*value);
                return value.has_value();
            });
            ++it;
        }
    }

    void checkCues(std::vector<ProjectModel::SubtitleCueData>& cues, const std::string& path, IdsInUse& ids) {
        keepOnly(cues, [&](const ProjectModel::SubtitleCueData& cue, std::size_t c) {
            const auto cuePath = [&] { return element(path, c); };
            // The id, the time limits and the font size come before the order of the times, so a
            // cue that would be left out can still fail the load: two cues under one id are
            // refused even if one of them ends before it starts.
            ids.add(cue.id, [&] { return member(cuePath(), "id"); });
            require(timeRefusal(cue.startTime, "startTime"), [&] { return member(cuePath(), "startTime"); });
            require(timeRefusal(cue.endTime, "endTime"), [&] { return member(cuePath(), "endTime"); });
            require(fontSizeRefusal(cue.style.fontSize),
                    [&] { return member(member(cuePath(), "style"), "fontSize"); });
            const auto refusal = cueTimesRefusal(cue.startTime, cue.endTime);
            if (refusal) leftOut(cuePath(), *refusal);
            return !refusal;
        });
    }

    void checkTransitions(std::vector<ProjectModel::TransitionData>& transitions, const std::string& path,
                          const IdsInUse& clips) {
        IdsInUse ids("Transition");
        keepOnly(transitions, [&](const ProjectModel::TransitionData& transition, std::size_t i) {
            const auto transitionPath = [&] { return element(path, i); };
            ids.add(transition.id, [&] { return member(transitionPath(), "id"); });
            require(transitionDurationRefusal(transition.duration),
                    [&] { return member(transitionPath(), "duration"); });
            // Clip A is looked up first, so when both clips are absent the report names only A.
            // The pointer refers into the transition, which is not moved until this function has
            // returned.
            const Uuid* missing = !clips.contains(transition.clipAID)   ? &transition.clipAID
                                  : !clips.contains(transition.clipBID) ? &transition.clipBID
                                                                        : nullptr;
            if (missing) leftOut(transitionPath(), "Clip not found: " + missing->string());
            return missing == nullptr;
        });
    }

    // A folder's own items are visited before those of its subfolders, so of two items sharing an
    // id, the refusal names the one met later in that order.
    void checkBinFolder(const ProjectModel::MediaBinModel& folder, const std::string& path, IdsInUse& ids) {
        for (std::size_t i = 0; i < folder.items.size(); ++i)
            ids.add(folder.items[i].id, [&] { return member(element(member(path, "items"), i), "id"); });
        for (std::size_t f = 0; f < folder.subfolders.size(); ++f)
            checkBinFolder(folder.subfolders[f], element(member(path, "subfolders"), f), ids);
    }

    ProjectLoadReport report_;
};

}  // namespace

// A new checker for each call means that no ids or report lines carry over from one load to the
// next.
ProjectLoadReport holdToEditLimits(ProjectModel::Project& project) { return ProjectLoadCheck().run(project); }

}  // namespace OrvantaAPI
