// The handlers of the placement and trim commands and their wiring rows: the edits that place source material
// (insert, overwrite, append at end, place on top, ripple overwrite, fit to fill, replace) and those that move
// cuts (ripple delete, ripple trim, roll, slip, slide). Each holds the engine's timeline model and calls one of
// its request operations, which records its own undo step; none returns an inverse. No track is sync-locked:
// a ripple moves the later clips of its own track only.
//
// Validation refuses, with CommandError::validationFailed and before anything changes, what the timeline
// model does not check itself: a slide's neighbour id that names no clip ("Clip not found: <ID>"; the model
// would skip it), a placement's track id that names no video or audio track ("Track not found: <ID>"; the
// model would place the clip on it), a time the media layer cannot represent ("Invalid <field>"), a clip placed or
// slid before zero ("Invalid atTime: before zero", see EditLimits) and, for the placements, a source asset id the
// engine does not know ("Asset not found: <ID>", see requireKnownAsset). Everything else is the model's to decide: its
// refusal fails the command with the model's reason (see throwRefusal), so a clip id that names no clip is
// validationFailed "Clip not found: <ID>" and an edit the model cannot make is executionFailed with why ("The edit
// would leave the clip with no length").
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

/// Checks the track and times; opens up the target track only.
class InsertEditHandler final : public TimelineCommandHandler<InsertEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const InsertEditCommand& command) override {
        requireRule(clipStartRefusal(command->atTime, "atTime"));
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const InsertEditCommand& command) override {
        const auto& f = command.fields();
        // No sync-locked tracks: only the target track opens up.
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestInsertEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {});
        });
        co_return nullptr;
    }
};

/// Checks the track and times.
class OverwriteEditHandler final : public TimelineCommandHandler<OverwriteEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const OverwriteEditCommand& command) override {
        requireRule(clipStartRefusal(command->atTime, "atTime"));
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const OverwriteEditCommand& command) override {
        const auto& f = command.fields();
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestOverwriteEdit(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut);
        });
        co_return nullptr;
    }
};

/// Checks the track and times.
class AppendAtEndHandler final : public TimelineCommandHandler<AppendAtEndCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const AppendAtEndCommand& command) override {
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const AppendAtEndCommand& command) override {
        const auto& f = command.fields();
        placeSource(f.sourceAssetID,
                    [&] { return timeline_.requestAppendAtEnd(f.sourceAssetID, f.trackID, f.sourceIn, f.sourceOut); });
        co_return nullptr;
    }
};

/// Checks the times; the model chooses the video track.
class PlaceOnTopHandler final : public TimelineCommandHandler<PlaceOnTopCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const PlaceOnTopCommand& command) override {
        requireRule(clipStartRefusal(command->position, "position"));
        requireSourceRange(command->sourceIn, command->sourceOut);
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const PlaceOnTopCommand& command) override {
        const auto& f = command.fields();
        placeSource(f.sourceAssetID,
                    [&] { return timeline_.requestPlaceOnTop(f.sourceAssetID, f.position, f.sourceIn, f.sourceOut); });
        co_return nullptr;
    }
};

/// Checks the track and times; ripples the target track only.
class RippleOverwriteHandler final : public TimelineCommandHandler<RippleOverwriteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleOverwriteCommand& command) override {
        requireRule(clipStartRefusal(command->atTime, "atTime"));
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const RippleOverwriteCommand& command) override {
        const auto& f = command.fields();
        // No sync-locked tracks: only the target track's later clips move.
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestRippleOverwrite(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut, {});
        });
        co_return nullptr;
    }
};

/// Checks the track and times.
class FitToFillHandler final : public TimelineCommandHandler<FitToFillCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const FitToFillCommand& command) override {
        requireRule(clipStartRefusal(command->atTime, "atTime"));
        requireRepresentableTime(command->fillDuration, "fillDuration");
        requirePlacement(timeline_, command.fields());
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const FitToFillCommand& command) override {
        const auto& f = command.fields();
        placeSource(f.sourceAssetID, [&] {
            return timeline_.requestFitToFill(f.sourceAssetID, f.trackID, f.atTime, f.sourceIn, f.sourceOut,
                                              f.fillDuration);
        });
        co_return nullptr;
    }
};

/// Checks the times; the model checks the track and the clip under the playhead.
class ReplaceEditHandler final : public TimelineCommandHandler<ReplaceEditCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const ReplaceEditCommand& command) override {
        requireRepresentableTime(command->sourcePlayheadTime, "sourcePlayheadTime");
        requireRepresentableTime(command->timelinePlayheadTime, "timelinePlayheadTime");
        requireKnownAsset(command->sourceAssetID);
    }
    Task<AnyCommand> execute(const ReplaceEditCommand& command) override {
        const auto& f = command.fields();
        requireDone(
            timeline_.requestReplaceEdit(f.sourceAssetID, f.trackID, f.sourcePlayheadTime, f.timelinePlayheadTime));
        co_return nullptr;
    }
};

// Ripple delete and trims

/// Closes the gap on its own track only.
class RippleDeleteHandler final : public TimelineCommandHandler<RippleDeleteCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleDeleteCommand&) override {}
    Task<AnyCommand> execute(const RippleDeleteCommand& command) override {
        // No sync-locked tracks: only the clip's own track closes up.
        requireDone(timeline_.requestRippleDelete(command->clipID, {}));
        co_return nullptr;
    }
};

/// Checks the time; ripples its own track only.
class RippleTrimHandler final : public TimelineCommandHandler<RippleTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RippleTrimCommand& command) override { requireRepresentableTime(command->toTime, "toTime"); }
    Task<AnyCommand> execute(const RippleTrimCommand& command) override {
        requireDone(timeline_.requestRippleTrim(command->clipID, command->edge, command->toTime, {}));
        co_return nullptr;
    }
};

/// Checks the time only: unknown clips are the model's refusal.
class RollTrimHandler final : public TimelineCommandHandler<RollTrimCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const RollTrimCommand& command) override { requireRepresentableTime(command->toTime, "toTime"); }
    Task<AnyCommand> execute(const RollTrimCommand& command) override {
        requireDone(timeline_.requestRollTrim(command->leftClipID, command->rightClipID, command->toTime));
        co_return nullptr;
    }
};

/// Checks the offset; no bounds of its own.
class SlipHandler final : public TimelineCommandHandler<SlipCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlipCommand& command) override { requireRepresentableTime(command->offset, "offset"); }
    Task<AnyCommand> execute(const SlipCommand& command) override {
        requireDone(timeline_.requestSlip(command->clipID, command->offset));
        co_return nullptr;
    }
};

/// Checks the offset and the neighbours.
class SlideHandler final : public TimelineCommandHandler<SlideCommand> {
public:
    using TimelineCommandHandler::TimelineCommandHandler;
    void validate(const SlideCommand& command) override {
        requireRepresentableTime(command->offset, "offset");
        // Where the clip would start; the model refuses a clip it does not hold.
        if (const auto clip = timeline_.clip(command->clipID))
            requireRule(clipStartRefusal(clip->startTime() + command->offset, "offset"));
        // The model skips a neighbour it cannot find: the clip would then slide over it instead.
        for (const auto& neighbour : {command->leftNeighborID, command->rightNeighborID})
            if (neighbour) requireClip(timeline_, *neighbour);
    }
    Task<AnyCommand> execute(const SlideCommand& command) override {
        const auto& f = command.fields();
        requireDone(timeline_.requestSlide(f.clipID, f.offset, f.leftNeighborID, f.rightNeighborID));
        co_return nullptr;
    }
};

// One wiring row per command.
constexpr CommandWiringRow placementAndTrimRows[] = {
    wire<InsertEditHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
    wire<OverwriteEditHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
    wire<AppendAtEndHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
    wire<PlaceOnTopHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
    wire<RippleOverwriteHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
    wire<FitToFillHandler, timelineOf, importedAssetsOf, firstClipPlacedOf>(),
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
