#pragma once
// EditingAPI: timeline edits as commands, marker and clip queries, sequence conversion, and the user's
// Undo and Redo.
//
// Each editing operation builds one command record from its arguments unchanged, awaits the dispatcher
// with it and returns the result: success, or a failure carrying the CommandError of a middleware's
// refusal, a missing handler or the handler's own refusal. Adding a clip or a marker gives
// the record a fresh id, so that a redo re-creates the item under the same id.
//
// `undo`/`redo` (what the Undo and Redo menu items and keys call) undo and redo the newest edit whichever
// road it took — a direct timeline request, a command, or both — through the engine's UndoCoordinator;
// `canUndo`, `canRedo` and the descriptions come from it as well.
//
// Queries and `updateMarker` go straight to the timeline and its marker manager; `updateMarker` records
// no undo and sends no event. Queries, `updateMarker` and the undo reads run on the main executor;
// the dispatched operations may be awaited from any thread (the dispatcher hops to the main executor).

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Sequence.h"
#include "TimelineKit/TimelineMarker.h"
#include "TimelineKit/TimelineModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvantaAPI {

class EditingAPI {
public:
    using Uuid = Platform::Core::Uuid;
    using Rational = CoreMediaPlus::Rational;
    using Result = Platform::Core::Task<CommandBus::CommandResult>;

    EditingAPI(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline,
               UndoCoordinator& history)
        : dispatcher_(dispatcher), timeline_(timeline), history_(history) {}
    EditingAPI(const EditingAPI&) = delete;
    EditingAPI& operator=(const EditingAPI&) = delete;

    // Dispatched edits (command type identifiers in the .cpp).
    Result addClip(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn, Rational sourceOut);
    Result moveClip(Uuid clipID, Uuid toTrack, Rational at);
    Result trimClip(Uuid clipID, CoreMediaPlus::TrimEdge edge, Rational to);
    Result splitClip(Uuid clipID, Rational at);
    Result deleteClip(Uuid clipID);
    /// The same command as `deleteClip`: removes the clip and leaves a gap.
    Result lift(Uuid clipID);
    Result addTrack(CoreMediaPlus::TrackType type, std::int64_t at);
    Result removeTrack(Uuid trackID);
    Result insertEdit(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn, Rational sourceOut);
    Result overwriteEdit(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn, Rational sourceOut);
    Result rippleDelete(Uuid clipID);
    Result rippleTrim(Uuid clipID, CoreMediaPlus::TrimEdge edge, Rational to);
    Result rollTrim(Uuid leftClipID, Uuid rightClipID, Rational to);
    Result slip(Uuid clipID, Rational by);
    Result slide(Uuid clipID, Rational by, std::optional<Uuid> leftNeighborID, std::optional<Uuid> rightNeighborID);
    Result bladeAll(Rational at);
    Result setSpeed(Uuid clipID, double newSpeed);
    Result appendAtEnd(Uuid sourceAssetID, Uuid trackID, Rational sourceIn, Rational sourceOut);
    Result placeOnTop(Uuid sourceAssetID, Rational at, Rational sourceIn, Rational sourceOut);
    Result rippleOverwrite(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn, Rational sourceOut);
    Result fitToFill(Uuid sourceAssetID, Uuid trackID, Rational at, Rational sourceIn, Rational sourceOut,
                     Rational fillDuration);
    Result replaceEdit(Uuid sourceAssetID, Uuid trackID, Rational sourcePlayheadTime, Rational timelinePlayheadTime);
    Result addMarker(std::string name, Rational at, std::string color);
    Result removeMarker(Uuid markerID);

    // The user's one history (see UndoCoordinator).
    Platform::Core::Task<CommandBus::HistoryStepResult> undo() { return history_.undo(); }
    Platform::Core::Task<CommandBus::HistoryStepResult> redo() { return history_.redo(); }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    std::optional<std::string> undoDescription() const { return history_.undoDescription(); }
    std::optional<std::string> redoDescription() const { return history_.redoDescription(); }

    // Queries.
    std::vector<TimelineKit::TimelineMarker> markers() const { return timeline_.markerManager().sortedMarkers(); }
    std::vector<TimelineKit::TimelineMarker> markers(TimelineKit::MarkerType ofType) const {
        return timeline_.markerManager().markers(ofType);
    }
    std::vector<TimelineKit::TimelineMarker> markers(const Uuid& forClip) const {
        return timeline_.markerManager().markers(forClip);
    }
    std::vector<TimelineKit::TimelineMarker> timelineMarkers() const {
        return timeline_.markerManager().timelineMarkers();
    }
    std::optional<TimelineKit::TimelineMarker> nextMarker(const Rational& after) const {
        return timeline_.markerManager().nextMarker(after);
    }
    std::optional<TimelineKit::TimelineMarker> previousMarker(const Rational& before) const {
        return timeline_.markerManager().previousMarker(before);
    }
    std::shared_ptr<TimelineKit::ClipModel> clip(const Uuid& by) const { return timeline_.clip(by); }
    std::vector<std::shared_ptr<TimelineKit::ClipModel>> clipsOnTrack(const Uuid& trackID) const {
        return timeline_.clipsOnTrack(trackID);
    }
    std::shared_ptr<TimelineKit::ClipModel> clipAt(const Rational& time, const Uuid& trackID) const {
        return timeline_.clipAt(time, trackID);
    }
    const Rational& timelineDuration() const { return timeline_.duration(); }
    ProjectModel::Sequence exportToSequence() const { return timeline_.exportToSequence(); }
    /// Replaces the timeline's tracks and clips (and its undo history) by those of the sequence.
    void loadFromSequence(const ProjectModel::Sequence& sequence) { timeline_.load(sequence); }

    /// Replaces the given fields of the marker; a colour text that names none of "red", "orange", "yellow",
    /// "green", "blue", "purple", "pink" keeps the colour. An unknown marker id changes nothing.
    void updateMarker(const Uuid& id, std::optional<std::string> name, std::optional<std::string> color,
                      std::optional<std::string> notes);

private:
    CommandBus::CommandDispatcher& dispatcher_;
    TimelineKit::TimelineModel& timeline_;
    UndoCoordinator& history_;
};

}  // namespace OrvantaAPI
