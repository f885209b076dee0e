/*
 * Lists the handlers that edit clips, tracks and markers on the timeline, next to the record types
 * of the same commands. Each handler entry is an instance of one registration template, so the
 * entries differ only in the handler type. The table and the type function are handed out together
 * as one group, while handlers go to the dispatcher and types to the registry.
 */
#include <array>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/EditingCommandHandlers.h"
#include "OrvantaAPI/Wiring/TimelineHandlerRegistration.h"

namespace OrvantaAPI {

namespace {

// Fixed at compile time, so no start-up order between source files matters. Adding a handler means
// raising the size: too small a number fails to compile, but too large a one leaves empty entries
// at the end.
constexpr std::array<HandlerRegistration, 24> rows = {
    &registerTimelineHandler<AddClipHandler>,         &registerTimelineHandler<MoveClipHandler>,
    &registerTimelineHandler<TrimClipHandler>,        &registerTimelineHandler<SplitClipHandler>,
    &registerTimelineHandler<DeleteClipHandler>,      &registerTimelineHandler<AddTrackHandler>,
    &registerTimelineHandler<RemoveTrackHandler>,     &registerTimelineHandler<InsertEditHandler>,
    &registerTimelineHandler<OverwriteEditHandler>,   &registerTimelineHandler<RippleDeleteHandler>,
    &registerTimelineHandler<RippleTrimHandler>,      &registerTimelineHandler<RollTrimHandler>,
    &registerTimelineHandler<SlipHandler>,            &registerTimelineHandler<SlideHandler>,
    &registerTimelineHandler<BladeAllHandler>,        &registerTimelineHandler<SpeedChangeHandler>,
    &registerTimelineHandler<AppendAtEndHandler>,     &registerTimelineHandler<PlaceOnTopHandler>,
    &registerTimelineHandler<RippleOverwriteHandler>, &registerTimelineHandler<FitToFillHandler>,
    &registerTimelineHandler<ReplaceEditHandler>,     &registerTimelineHandler<AddMarkerHandler>,
    &registerTimelineHandler<RemoveMarkerHandler>,    &registerTimelineHandler<SetSpeedRampHandler>,
};

// Kept in step with `rows` by hand: 24 types for 24 handlers, in the same order. A handler added
// above without its type here still compiles, and its record type is then not entered by this
// group.
void registerTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<AddClipCommand>();
    registry.registerType<MoveClipCommand>();
    registry.registerType<TrimClipCommand>();
    registry.registerType<SplitClipCommand>();
    registry.registerType<DeleteClipCommand>();
    registry.registerType<AddTrackCommand>();
    registry.registerType<RemoveTrackCommand>();
    registry.registerType<InsertEditCommand>();
    registry.registerType<OverwriteEditCommand>();
    registry.registerType<RippleDeleteCommand>();
    registry.registerType<RippleTrimCommand>();
    registry.registerType<RollTrimCommand>();
    registry.registerType<SlipCommand>();
    registry.registerType<SlideCommand>();
    registry.registerType<BladeAllCommand>();
    registry.registerType<SpeedChangeCommand>();
    registry.registerType<AppendAtEndCommand>();
    registry.registerType<PlaceOnTopCommand>();
    registry.registerType<RippleOverwriteCommand>();
    registry.registerType<FitToFillCommand>();
    registry.registerType<ReplaceEditCommand>();
    registry.registerType<AddMarkerCommand>();
    registry.registerType<RemoveMarkerCommand>();
    registry.registerType<SetSpeedRampCommand>();
}

}  // namespace

// Both parts exist for the whole run of the program, so the result does not depend on any local
// object.
CommandGroupWiring editingCommandWiring() { return {rows, &registerTypes}; }

}  // namespace OrvantaAPI
