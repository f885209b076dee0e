#pragma once
// The timeline models belong to the main executor; their mutators check that in debug builds.

#include "Platform/Core/MainExecutor.h"

#include <cassert>

namespace TimelineKit {

/// Debug check at the top of request operations and store mutators: the caller must be on the main
/// executor (Platform::Core::isOnMainExecutor). Compiled out with NDEBUG.
inline void assertOnMainExecutor() {
    assert(Platform::Core::isOnMainExecutor() && "timeline model used off the main executor");
}

}  // namespace TimelineKit
