// The handlers of the compound-clip, multicam and subtitle commands and their wiring rows, all over the
// engine's timeline model.
//
// Each checks what the timeline model does not (the record's own shape, ids of other kinds), calls one
// operation of the model and fails with the model's reason when it refuses (see throwRefusal). The compound and
// multicam edits and the subtitle removals are undone through the timeline's own history, so they return no inverse;
// the two subtitle additions return the removal of what they added. A cue update changes the cue in place and is
// recorded in no history.
//
// Beyond the documented checks, times the media layer cannot carry are refused in validation ("Invalid
// position", "Invalid start time", …), and so is a subtitle font size beyond the limit every road shares (see
// EditLimits); a multicam clip must go on a video or audio track ("Track not found: <ID>"), every angle needs an
// entry in each of the five angle arrays and a source asset the engine knows ("Asset not found: <ID>"); an
// addition under an id already in use is refused ("Track already exists: <ID>", also for the id of a video or
// audio track; "Subtitle cue already exists: <ID>").
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandHandler.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/SubtitleCueRecord.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using CoreMediaPlus::Rational;
using Platform::Core::Task;
using Platform::Core::Uuid;
using TimelineKit::SubtitleAlignment;
using TimelineKit::SubtitleColor;
using TimelineKit::SubtitlePosition;
using TimelineKit::SubtitleStyle;
using TimelineKit::SubtitleTrackModel;

std::shared_ptr<SubtitleTrackModel> findSubtitleTrack(TimelineKit::TimelineModel& timeline, const Uuid& trackID) {
    const auto& tracks = timeline.subtitleTracks();
    const auto found = std::ranges::find_if(tracks, [&](const auto& track) { return track->id() == trackID; });
    return found == tracks.end() ? nullptr : *found;
}

/// The track test of the subtitle handlers.
std::shared_ptr<SubtitleTrackModel> requireSubtitleTrack(TimelineKit::TimelineModel& timeline, const Uuid& trackID) {
    auto track = findSubtitleTrack(timeline, trackID);
    if (!track) throw CommandError::validationFailed("Subtitle track not found: " + trackID.string());
    return track;
}

/// The enumeration case whose raw value is exactly `text`; nothing for any other text.
template <class E>
std::optional<E> caseNamed(const std::string& text) {
    const auto& names = CoreMediaPlus::EnumCases<E>::names;
    const auto found = std::ranges::find(names, text);
    if (found == names.end()) return std::nullopt;
    return static_cast<E>(found - names.begin());
}

/// A background colour only when all four components are given.
std::optional<SubtitleColor> backgroundColor(const std::optional<double>& r, const std::optional<double>& g,
                                             const std::optional<double>& b, const std::optional<double>& a) {
    if (!r || !g || !b || !a) return std::nullopt;
    return SubtitleColor{*r, *g, *b, *a};
}

bool carriesStyle(const UpdateSubtitleCueFields& f) {
    return f.fontName || f.fontSize || f.textColorR || f.textColorG || f.textColorB || f.textColorA || f.bgColorR ||
           f.bgColorG || f.bgColorB || f.bgColorA || f.positionValue || f.alignmentValue || f.isBold || f.isItalic;
}

/// The cue's present style with the update's style fields laid over it.
SubtitleStyle updatedStyle(SubtitleStyle style, const UpdateSubtitleCueFields& f) {
    if (f.fontName) style.fontName = *f.fontName;
    if (f.fontSize) style.fontSize = *f.fontSize;
    if (f.textColorR) style.textColor.r = *f.textColorR;
    if (f.textColorG) style.textColor.g = *f.textColorG;
    if (f.textColorB) style.textColor.b = *f.textColorB;
    if (f.textColorA) style.textColor.a = *f.textColorA;
    if (auto background = backgroundColor(f.bgColorR, f.bgColorG, f.bgColorB, f.bgColorA))
        style.backgroundColor = background;
    if (f.positionValue)
        if (auto position = caseNamed<SubtitlePosition>(*f.positionValue)) style.position = *position;
    if (f.alignmentValue)
        if (auto alignment = caseNamed<SubtitleAlignment>(*f.alignmentValue)) style.alignment = *alignment;
    if (f.isBold) style.isBold = *f.isBold;
    if (f.isItalic) style.isItalic = *f.isItalic;
    return style;
}

// Compound clips

class CreateCompoundClipHandler final : public TimelineCommandHandler<CreateCompoundClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const CreateCompoundClipCommand& command) override {
        if (command->clipIDs.empty()) throw CommandError::validationFailed("No clips specified for compound clip");
    }
    Task<AnyCommand> execute(const CreateCompoundClipCommand& command) override {
        requireDone(timeline_.requestCreateCompoundClip(command->clipIDs));
        co_return nullptr;
    }
};

class FlattenCompoundClipHandler final : public TimelineCommandHandler<FlattenCompoundClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const FlattenCompoundClipCommand& command) override {
        if (!timeline_.compoundClips().contains(command->compoundClipID))
            throw CommandError::validationFailed("Compound clip not found: " + command->compoundClipID.string());
    }
    Task<AnyCommand> execute(const FlattenCompoundClipCommand& command) override {
        requireDone(timeline_.requestFlattenCompoundClip(command->compoundClipID));
        co_return nullptr;
    }
};

// Multicam clips

class CreateMulticamClipHandler final : public TimelineCommandHandler<CreateMulticamClipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const CreateMulticamClipCommand& command) override {
        const auto& f = command.fields();
        if (f.angleIDs.empty()) throw CommandError::validationFailed("No angles specified for multicam clip");
        requireRepresentableTime(f.duration, "duration");
        if (f.duration <= Rational::zero()) throw CommandError::validationFailed("Duration must be positive");
        // No angle may be built from a missing entry of a parallel array.
        const auto count = f.angleIDs.size();
        if (f.angleNames.size() < count || f.angleSourceAssetIDs.size() < count || f.angleSourceIns.size() < count ||
            f.angleSourceOuts.size() < count)
            throw CommandError::validationFailed(
                "Every angle needs a name, a source asset, a source in and a source out");
        for (std::size_t i = 0; i < count; ++i) {
            requireRepresentableTime(f.angleSourceIns[i], "angle source in");
            requireRepresentableTime(f.angleSourceOuts[i], "angle source out");
        }
        requireRepresentableTime(f.position, "position");
        if (f.position < Rational::zero()) throw CommandError::validationFailed("Position must not be negative");
        requireMediaTrack(timeline_, f.trackID);
        for (std::size_t i = 0; i < count; ++i) requireKnownAsset(f.angleSourceAssetIDs[i]);
    }
    Task<AnyCommand> execute(const CreateMulticamClipCommand& command) override {
        const auto& f = command.fields();
        std::vector<TimelineKit::MulticamAngle> angles;
        angles.reserve(f.angleIDs.size());
        for (std::size_t i = 0; i < f.angleIDs.size(); ++i)
            angles.emplace_back(f.angleIDs[i], f.angleNames[i], f.angleSourceAssetIDs[i], f.angleSourceIns[i],
                                f.angleSourceOuts[i]);
        requireDone(timeline_.requestCreateMulticamClip(angles, f.trackID, f.position, f.duration));
        co_return nullptr;
    }
};

class SwitchAngleHandler final : public TimelineCommandHandler<SwitchAngleCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SwitchAngleCommand& command) override {
        if (command->atTime) requireRepresentableTime(*command->atTime, "switch time");
    }
    Task<AnyCommand> execute(const SwitchAngleCommand& command) override {
        requireDone(timeline_.requestSwitchAngle(command->clipID, command->angleIndex, command->atTime));
        co_return nullptr;
    }
};

// Subtitle tracks

// Track ids are unique over video, audio and subtitle tracks.
void requireNewTrackID(TimelineKit::TimelineModel& timeline, const Uuid& trackID) {
    if (findSubtitleTrack(timeline, trackID) || hasMediaTrack(timeline, trackID))
        throw CommandError::validationFailed("Track already exists: " + trackID.string());
}

class AddSubtitleTrackHandler final : public TimelineCommandHandler<AddSubtitleTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddSubtitleTrackCommand& command) override {
        if (command->trackID) requireNewTrackID(timeline_, *command->trackID);
    }
    /// Returns the RemoveSubtitleTrackCommand of the new track.
    Task<AnyCommand> execute(const AddSubtitleTrackCommand& command) override {
        const Uuid trackID = command->trackID
                                 ? requireDone(timeline_.requestAddSubtitleTrack(command->name, *command->trackID))
                                 : timeline_.requestAddSubtitleTrack(command->name);
        co_return CommandBus::makeCommand(RemoveSubtitleTrackCommand({.trackID = trackID}));
    }
};

class RemoveSubtitleTrackHandler final : public TimelineCommandHandler<RemoveSubtitleTrackCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveSubtitleTrackCommand&) override {}
    Task<AnyCommand> execute(const RemoveSubtitleTrackCommand& command) override {
        requireDone(timeline_.requestRemoveSubtitleTrack(command->trackID));
        co_return nullptr;
    }
};

// Subtitle cues

/// A cue shows from its start until its end (see EditLimits).
void requireCueTimes(const Rational& start, const Rational& end) { requireRule(cueTimesRefusal(start, end)); }

class AddSubtitleCueHandler final : public TimelineCommandHandler<AddSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AddSubtitleCueCommand& command) override {
        requireRepresentableTime(command->startTime, "start time");
        requireRepresentableTime(command->endTime, "end time");
        requireCueTimes(command->startTime, command->endTime);
        requireRule(fontSizeRefusal(command->fontSize));
    }
    /// Returns the RemoveSubtitleCueCommand of the new cue on the same track.
    Task<AnyCommand> execute(const AddSubtitleCueCommand& command) override {
        const auto& f = command.fields();
        const SubtitleStyle style(
            f.fontName, f.fontSize, SubtitleColor{f.textColorR, f.textColorG, f.textColorB, f.textColorA},
            backgroundColor(f.bgColorR, f.bgColorG, f.bgColorB, f.bgColorA),
            caseNamed<SubtitlePosition>(f.position).value_or(SubtitlePosition::bottom),
            caseNamed<SubtitleAlignment>(f.alignment).value_or(SubtitleAlignment::center), f.isBold, f.isItalic);
        const Uuid cueID =
            requireDone(timeline_.requestAddSubtitleCue(f.trackID, f.text, f.startTime, f.endTime, style, f.cueID));
        co_return CommandBus::makeCommand(RemoveSubtitleCueCommand({.trackID = f.trackID, .cueID = cueID}));
    }
};

class RemoveSubtitleCueHandler final : public TimelineCommandHandler<RemoveSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RemoveSubtitleCueCommand&) override {}
    Task<AnyCommand> execute(const RemoveSubtitleCueCommand& command) override {
        requireDone(timeline_.requestRemoveSubtitleCue(command->trackID, command->cueID));
        co_return nullptr;
    }
};

class UpdateSubtitleCueHandler final : public TimelineCommandHandler<UpdateSubtitleCueCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const UpdateSubtitleCueCommand& command) override {
        const auto track = requireSubtitleTrack(timeline_, command->trackID);
        if (!track->indexOfCue(command->cueID))
            throw CommandError::validationFailed("Subtitle cue not found: " + command->cueID.string());
        if (command->startTime) requireRepresentableTime(*command->startTime, "start time");
        if (command->endTime) requireRepresentableTime(*command->endTime, "end time");
        // The times the cue would have: those given, the others kept.
        const auto& cue = track->cues()[*track->indexOfCue(command->cueID)];
        requireCueTimes(command->startTime.value_or(cue.startTime), command->endTime.value_or(cue.endTime));
        if (command->fontSize) requireRule(fontSizeRefusal(*command->fontSize));
    }
    Task<AnyCommand> execute(const UpdateSubtitleCueCommand& command) override {
        const auto& f = command.fields();
        const auto track = findSubtitleTrack(timeline_, f.trackID);
        if (!track) throw CommandError::executionFailed("Subtitle track not found");
        std::optional<SubtitleStyle> style;
        if (carriesStyle(f))
            if (const auto index = track->indexOfCue(f.cueID)) style = updatedStyle(track->cues()[*index].style, f);
        track->updateCue(f.cueID, f.text, f.startTime, f.endTime, std::move(style));
        co_return nullptr;
    }
};

// One wiring row per command.
class ImportSubtitlesHandler final : public TimelineCommandHandler<ImportSubtitlesCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;

    void validate(const ImportSubtitlesCommand& command) override {
        const auto& f = command.fields();
        if (f.newTrackName) requireNewTrackID(timeline_, f.trackID);
        else requireSubtitleTrack(timeline_, f.trackID);
        for (const auto& cue : f.cues) {
            requireRepresentableTime(cue.startTime, "cue start");
            requireRepresentableTime(cue.endTime, "cue end");
            requireRule(fontSizeRefusal(cue.style.fontSize));
        }
    }

    Task<AnyCommand> execute(const ImportSubtitlesCommand& command) override {
        const auto& f = command.fields();
        requireDone(timeline_.requestAsOneStep("Import Subtitles", [&]() -> TimelineKit::EditOutcome {
            if (f.newTrackName) {
                if (auto added = timeline_.requestAddSubtitleTrack(*f.newTrackName, f.trackID); !added)
                    return added.outcome();
            }
            for (const auto& record : f.cues) {
                const auto cue = TimelineKit::liveSubtitleCue(record);
                auto added =
                    timeline_.requestAddSubtitleCue(f.trackID, cue.text, cue.startTime, cue.endTime, cue.style);
                if (!added) return added.outcome();
            }
            return {};
        }));
        co_return nullptr;
    }
};

constexpr CommandWiringRow compoundMulticamSubtitleRows[] = {
    wire<CreateCompoundClipHandler, timelineOf, importedAssetsOf>(),
    wire<FlattenCompoundClipHandler, timelineOf, importedAssetsOf>(),
    wire<CreateMulticamClipHandler, timelineOf, importedAssetsOf>(),
    wire<SwitchAngleHandler, timelineOf, importedAssetsOf>(),
    wire<AddSubtitleTrackHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveSubtitleTrackHandler, timelineOf, importedAssetsOf>(),
    wire<AddSubtitleCueHandler, timelineOf, importedAssetsOf>(),
    wire<RemoveSubtitleCueHandler, timelineOf, importedAssetsOf>(),
    wire<UpdateSubtitleCueHandler, timelineOf, importedAssetsOf>(),
    wire<ImportSubtitlesHandler, timelineOf, importedAssetsOf>(),
};

}  // namespace

CommandGroup compoundMulticamSubtitleCommands() { return compoundMulticamSubtitleRows; }

}  // namespace OrvantaAPI
