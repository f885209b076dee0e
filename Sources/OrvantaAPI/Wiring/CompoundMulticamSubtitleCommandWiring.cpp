/*
 * Lists the handlers for compound clips, multicam clips and subtitles, and the record types of the
 * same commands. The two lists are returned together as one group, so a caller can register
 * handlers with a dispatcher and types with a registry separately.
 */
#include <array>

#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Handlers/CompoundMulticamSubtitleHandlers.h"
#include "OrvantaAPI/Wiring/TimelineHandlerRegistration.h"

namespace OrvantaAPI {

namespace {

// The size must follow the list: a larger number would compile and leave empty entries at the end.
constexpr std::array<HandlerRegistration, 9> rows = {
    &registerTimelineHandler<CreateCompoundClipHandler>,  &registerTimelineHandler<FlattenCompoundClipHandler>,
    &registerTimelineHandler<CreateMulticamClipHandler>,  &registerTimelineHandler<SwitchAngleHandler>,
    &registerTimelineHandler<AddSubtitleTrackHandler>,    &registerTimelineHandler<RemoveSubtitleTrackHandler>,
    &registerTimelineHandler<AddSubtitleCueHandler>,      &registerTimelineHandler<RemoveSubtitleCueHandler>,
    &registerTimelineHandler<UpdateSubtitleCueHandler>,
};

// Names the same nine commands as `rows`, in the same order; nothing checks that the two agree.
void registerTypes(CommandBus::CommandRegistry& registry) {
    registry.registerType<CreateCompoundClipCommand>();
    registry.registerType<FlattenCompoundClipCommand>();
    registry.registerType<CreateMulticamClipCommand>();
    registry.registerType<SwitchAngleCommand>();
    registry.registerType<AddSubtitleTrackCommand>();
    registry.registerType<RemoveSubtitleTrackCommand>();
    registry.registerType<AddSubtitleCueCommand>();
    registry.registerType<RemoveSubtitleCueCommand>();
    registry.registerType<UpdateSubtitleCueCommand>();
}

}  // namespace

CommandGroupWiring timelineExtendedCommandWiring() { return {rows, &registerTypes}; }

}  // namespace OrvantaAPI
