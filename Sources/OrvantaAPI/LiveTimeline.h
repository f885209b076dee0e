#pragma once
// The live timeline model itself, to change directly: for the engine's own parts (handlers, stores, persistence,
// the remote-control server) and for tests. The window sees `OrvantaEngine::timeline()`, read-only, and changes the
// timeline through commands; this header is not in its include root, so a window file cannot make the key.
#include "OrvantaAPI/OrvantaEngine.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class LiveTimelineKey {};

inline TimelineKit::TimelineModel& liveTimeline(const OrvantaEngine& engine) {
    return engine.editableTimeline(LiveTimelineKey{});
}

}  // namespace OrvantaAPI
