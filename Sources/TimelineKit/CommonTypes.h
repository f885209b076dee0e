#pragma once
// Short names for the value types every timeline model uses.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

namespace TimelineKit {

using Uuid = Platform::Core::Uuid;
using Rational = CoreMediaPlus::Rational;
using ScopedConnection = Platform::Core::ScopedConnection;

/// Stores `value` in `field` and tells whether it differed from the stored value, that is whether the
/// write must be announced. Equality is the type's own `==`, so an equal write is silent while a NaN
/// (equal to nothing) always counts as a change.
template <class T>
bool storeReportingChange(T& field, T value) {
    const bool differs = !(field == value);
    field = std::move(value);
    return differs;
}

}  // namespace TimelineKit
