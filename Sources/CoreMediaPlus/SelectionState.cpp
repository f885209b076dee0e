/*
 * Keeps one shared empty selection in a function-local static and tests emptiness field by field.
 */
#include "CoreMediaPlus/SelectionState.h"

namespace CoreMediaPlus {

const SelectionState& SelectionState::empty() {
    static const SelectionState instance;
    return instance;
}

bool SelectionState::isEmpty() const {
    return selectedClipIDs.empty() && selectedTrackIDs.empty() && !selectedRange.has_value();
}

}  // namespace CoreMediaPlus
