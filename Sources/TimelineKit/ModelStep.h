#pragma once
// Step closures for the editing operations: each holds the timeline weakly and fails, changing
// nothing, when the timeline or a clip it needs is gone (see OperationChain.h).

#include "TimelineKit/TimelineModel.h"

#include <memory>
#include <utility>

namespace TimelineKit {

/// A step that runs `edit(model)` while the model exists; false once it is gone.
template <class Edit>
UndoOperation modelStep(const std::weak_ptr<TimelineModel>& model, Edit edit) {
    return [model, edit = std::move(edit)] {
        const auto live = model.lock();
        return live != nullptr && edit(*live);
    };
}

/// A step that runs `edit(clip)` on the clip with that id; false when the model or the clip is gone.
template <class Edit>
UndoOperation clipStep(const std::weak_ptr<TimelineModel>& model, const Uuid& clipID, Edit edit) {
    return modelStep(model, [clipID, edit = std::move(edit)](TimelineModel& live) {
        const auto clip = live.clip(clipID);
        return clip != nullptr && edit(*clip);
    });
}

/// True when every argument is a valid time; an edit refuses to write a time outside `Rational`'s range.
template <class... Times>
bool allValid(const Times&... times) {
    return (times.isValid() && ...);
}

}  // namespace TimelineKit
