#pragma once
// SelectionState: the editing selection — selected clips, selected tracks and an optional span of
// time. It lives in memory only: no JSON form, no equality.

#include <optional>
#include <unordered_set>

#include "CoreMediaPlus/TimeRange.h"
#include "Platform/Core/Uuid.h"

namespace CoreMediaPlus {

struct SelectionState {
    std::unordered_set<Platform::Core::Uuid> selectedClipIDs;
    std::unordered_set<Platform::Core::Uuid> selectedTrackIDs;
    std::optional<TimeRange> selectedRange;

    /// No clips, no tracks, no range; one process-wide instance, made on first use.
    static const SelectionState& empty();

    /// True exactly when both sets are empty and there is no range (a range alone is a selection).
    bool isEmpty() const;
};

}  // namespace CoreMediaPlus
