// The handlers of the placement and trim commands and their wiring rows: the edits that place source material
// (insert, overwrite, append at end, place on top, ripple overwrite, fit to fill, replace) and those that move
// cuts (ripple delete, ripple trim, roll, slip, slide). Each holds the engine's timeline model and calls one of
// its request operations, which records its own undo step; none returns an inverse. No track is sync-locked:
// a ripple moves the later clips of its own track only.
//
// Validation refuses, with CommandError::validationFailed and before anything changes: a clip id that
// names no clip ("Clip not found" for the trims, slip and slide, "Clip not found: <ID>" for a slide's
// neighbour), a track id that names no video or audio track ("Track not found: <ID>"), a time the media
// layer cannot represent ("Invalid <field>") and, for the placements, a source asset id the engine does not
// know ("Asset not found: <ID>", see requireKnownAsset). A refusal of the timeline model is
// CommandError::executionFailed with the handler's "… failed" sentence.
//
// Handlers run on the main executor (validate, then execute, without suspending in between).
#include "OrvantaAPI/Commands/PlacementAndTrimCommands.h"

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/TimelineCommandHandler.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using Platform::Core::Task;

// Placements of source material

/// Checks the track and times; opens up the target track only ("Insert edit failed").
class InsertEditHandler final : public TimelineCommandHandler<InsertEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const InsertEditCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const InsertEditCommand& command) override {
        const auto& f = command.fields();
        // No sync-locked tracks: only the target track opens up.
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_.requestInsertEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {})
                    .has_value();
            },
            "Insert edit failed");
    }
};

/// Checks the track and times ("Overwrite edit failed").
class OverwriteEditHandler final : public TimelineCommandHandler<OverwriteEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const OverwriteEditCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const OverwriteEditCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_.requestOverwriteEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut)
                    .has_value();
            },
            "Overwrite edit failed");
    }
};

/// Checks the track and times ("Append at end failed").
class AppendAtEndHandler final : public TimelineCommandHandler<AppendAtEndCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AppendAtEndCommand& command) override {
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const AppendAtEndCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_.requestAppendAtEnd(f.sourceAssetID, f.trackID, f.sourceIn, f.sourceOut).has_value();
            },
            "Append at end failed");
    }
};

/// Checks the times; the model chooses the video track ("Place on top failed").
class PlaceOnTopHandler final : public TimelineCommandHandler<PlaceOnTopCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const PlaceOnTopCommand& command) override {
        requireRepresentableTime(command->position, "position");
        requireSourceRange(command->sourceIn, command->sourceOut);
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const PlaceOnTopCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_.requestPlaceOnTop(f.sourceAssetID, f.position, f.sourceIn, f.sourceOut).has_value();
            },
            "Place on top failed");
    }
};

/// Checks the track and times; ripples the target track only ("Ripple overwrite failed").
class RippleOverwriteHandler final : public TimelineCommandHandler<RippleOverwriteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleOverwriteCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const RippleOverwriteCommand& command) override {
        const auto& f = command.fields();
        // No sync-locked tracks: only the target track's later clips move.
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_
                    .requestRippleOverwrite(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {})
                    .has_value();
            },
            "Ripple overwrite failed");
    }
};

/// Checks the track and times ("Fit to fill failed").
class FitToFillHandler final : public TimelineCommandHandler<FitToFillCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const FitToFillCommand& command) override {
        requireRepresentableTime(command->atTime, "atTime");
        requireRepresentableTime(command->fillDuration, "fillDuration");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const FitToFillCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_
                    .requestFitToFill(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, f.fillDuration)
                    .has_value();
            },
            "Fit to fill failed");
    }
};

/// Checks the track and times ("Replace edit failed").
class ReplaceEditHandler final : public TimelineCommandHandler<ReplaceEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const ReplaceEditCommand& command) override {
        requireRepresentableTime(command->sourcePlayheadTime, "sourcePlayheadTime");
        requireRepresentableTime(command->timelinePlayheadTime, "timelinePlayheadTime");
        requireMediaTrack(timeline_, command->trackID);
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const ReplaceEditCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_,
            [&] {
                return timeline_
                    .requestReplaceEdit(f.sourceAssetID, f.trackID, f.sourcePlayheadTime, f.timelinePlayheadTime)
                    .has_value();
            },
            "Replace edit failed");
    }
};

// Ripple delete and trims

/// Checks the clip; closes the gap on its own track only ("Ripple delete failed").
class RippleDeleteHandler final : public TimelineCommandHandler<RippleDeleteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleDeleteCommand& command) override { requireClipUnnamed(timeline_, command->clipID); }
    Task<AnyCommand> execute(const RippleDeleteCommand& command) override {
        // No sync-locked tracks: only the clip's own track closes up.
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestRippleDelete(command->clipID, {}); }, "Ripple delete failed");
    }
};

/// Checks the clip and the time; ripples its own track only ("Ripple trim failed").
class RippleTrimHandler final : public TimelineCommandHandler<RippleTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleTrimCommand& command) override {
        requireClipUnnamed(timeline_, command->clipID);
        requireRepresentableTime(command->toTime, "toTime");
    }
    Task<AnyCommand> execute(const RippleTrimCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestRippleTrim(command->clipID, command->edge, command->toTime, {}); },
            "Ripple trim failed");
    }
};

/// Checks the time only: unknown clips are the model's refusal ("Roll trim failed").
class RollTrimHandler final : public TimelineCommandHandler<RollTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RollTrimCommand& command) override { requireRepresentableTime(command->toTime, "toTime"); }
    Task<AnyCommand> execute(const RollTrimCommand& command) override {
        co_return refuseUnless(
            timeline_,
            [&] { return timeline_.requestRollTrim(command->leftClipID, command->rightClipID, command->toTime); },
            "Roll trim failed");
    }
};

/// Checks the clip and the offset; no bounds of its own ("Slip failed").
class SlipHandler final : public TimelineCommandHandler<SlipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlipCommand& command) override {
        requireClipUnnamed(timeline_, command->clipID);
        requireRepresentableTime(command->offset, "offset");
    }
    Task<AnyCommand> execute(const SlipCommand& command) override {
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestSlip(command->clipID, command->offset); }, "Slip failed");
    }
};

/// Checks the clip and the offset ("Slide failed").
class SlideHandler final : public TimelineCommandHandler<SlideCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlideCommand& command) override {
        requireClipUnnamed(timeline_, command->clipID);
        requireRepresentableTime(command->offset, "offset");
        // The model skips a neighbour it cannot find: the clip would then slide over it instead.
        for (const auto& neighbour : {command->leftNeighborID, command->rightNeighborID})
            if (neighbour) requireClip(timeline_, *neighbour);
    }
    Task<AnyCommand> execute(const SlideCommand& command) override {
        const auto& f = command.fields();
        co_return refuseUnless(
            timeline_, [&] { return timeline_.requestSlide(f.clipID, f.offset, f.leftNeighborID, f.rightNeighborID); },
            "Slide failed");
    }
};

// One wiring row per command.
constexpr CommandWiringRow placementAndTrimRows[] = {
    wire<InsertEditHandler, timelineOf, importedAssetsOf>(),
    wire<OverwriteEditHandler, timelineOf, importedAssetsOf>(),
    wire<AppendAtEndHandler, timelineOf, importedAssetsOf>(),
    wire<PlaceOnTopHandler, timelineOf, importedAssetsOf>(),
    wire<RippleOverwriteHandler, timelineOf, importedAssetsOf>(),
    wire<FitToFillHandler, timelineOf, importedAssetsOf>(),
    wire<ReplaceEditHandler, timelineOf, importedAssetsOf>(),
    wire<RippleDeleteHandler, timelineOf, importedAssetsOf>(),
    wire<RippleTrimHandler, timelineOf, importedAssetsOf>(),
    wire<RollTrimHandler, timelineOf, importedAssetsOf>(),
    wire<SlipHandler, timelineOf, importedAssetsOf>(),
    wire<SlideHandler, timelineOf, importedAssetsOf>(),
};

}  // namespace

CommandGroup placementAndTrimCommands() { return placementAndTrimRows; }

}  // namespace OrvantaAPI
