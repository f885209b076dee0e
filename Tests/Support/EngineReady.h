#pragma once
// The one wait for a headless engine to finish registering its command handlers (OrvantaEngine::make leaves
// that to the main executor, one handler per turn), for every suite that makes an engine on a RunLoop.
//
// Registration advances only through the loop's own jobs, so the wait serves them and never polls. The bound is
// generous on purpose: it only keeps a registration that never ends from hanging the suite, and must hold on a
// slow machine under the sanitizers.
#include <chrono>

#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/RunLoop.h"

namespace TestSupport {

inline constexpr std::chrono::minutes engineReadyTimeout{2};

/// Serves `loop` until `engine` has registered every handler; false when it never did within the bound.
inline bool waitForHandlers(Platform::Core::RunLoop& loop, const OrvantaAPI::OrvantaEngine& engine) {
    return loop.runJobsUntil([&] { return engine.handlersRegistered(); }, engineReadyTimeout);
}

}  // namespace TestSupport
