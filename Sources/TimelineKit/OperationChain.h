#pragma once
// The building blocks of undoable edits.
//
// An `UndoOperation` is one step: it carries out (or reverts) one change and tells whether it succeeded.
// A step that fails changes nothing. Steps that belong to a timeline hold it weakly and fail once it is
// gone.
//
// An `OperationChain` runs its steps in order and stops at the first that fails; an empty chain does
// nothing and succeeds. Edits build two chains side by side: each step is appended to the redo chain
// (`appendOperation`) and its inverse is prepended to the undo chain (`prependOperation`). Step i of a
// redo chain of n steps and step n−1−i of its undo chain therefore revert each other, which is what lets
// a chain that fails half-way be rolled back: when k steps of one chain ran, the last k steps of the
// other chain revert exactly them, newest first (`runRollingBack`).

#include <cstddef>
#include <deque>
#include <functional>

namespace TimelineKit {

using UndoOperation = std::function<bool()>;

class OperationChain {
public:
    OperationChain() = default;

    std::size_t size() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }

    /// Runs the steps in order until one fails; returns how many succeeded (`size()` when all did).
    std::size_t runUntilFailure() const;
    /// Runs the steps in order with short-circuit; true when every step succeeded.
    bool operator()() const { return runUntilFailure() == size(); }
    /// Runs the last `count` steps in order (all of them when `count` exceeds the size); true when every
    /// one succeeded.
    bool runLast(std::size_t count) const;

    /// After the steps of `op`, run `next` (a step, or every step of a chain).
    friend void appendOperation(OperationChain& op, UndoOperation next);
    friend void appendOperation(OperationChain& op, const OperationChain& next);
    /// Before the steps of `op`, run `first` (a step, or every step of a chain in its own order).
    friend void prependOperation(OperationChain& op, UndoOperation first);
    friend void prependOperation(OperationChain& op, const OperationChain& first);

private:
    std::deque<UndoOperation> steps_;
};

void appendOperation(OperationChain& op, UndoOperation next);
void appendOperation(OperationChain& op, const OperationChain& next);
void prependOperation(OperationChain& op, UndoOperation first);
void prependOperation(OperationChain& op, const OperationChain& first);

/// Runs `chain`. When one of its steps fails, reverts the steps that ran by running the matching tail of
/// `inverse` (the chain built side by side with it), so the timeline is left as it was before, and
/// returns false. The two chains must have the same number of steps; without that pairing nothing can be
/// rolled back and the failure is only reported.
bool runRollingBack(const OperationChain& chain, const OperationChain& inverse);

}  // namespace TimelineKit
