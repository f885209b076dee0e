#include "TimelineKit/OperationChain.h"

#include <algorithm>
#include <cassert>

namespace TimelineKit {

std::size_t OperationChain::runUntilFailure() const {
    std::size_t succeeded = 0;
    for (const auto& step : steps_) {
        if (!step()) break;
        ++succeeded;
    }
    return succeeded;
}

bool OperationChain::runLast(std::size_t count) const {
    const std::size_t first = steps_.size() - std::min(count, steps_.size());
    for (std::size_t i = first; i < steps_.size(); ++i) {
        if (!steps_[i]()) return false;
    }
    return true;
}

void appendOperation(OperationChain& op, UndoOperation next) { op.steps_.push_back(std::move(next)); }

void appendOperation(OperationChain& op, const OperationChain& next) {
    op.steps_.insert(op.steps_.end(), next.steps_.begin(), next.steps_.end());
}

void prependOperation(OperationChain& op, UndoOperation first) { op.steps_.push_front(std::move(first)); }

void prependOperation(OperationChain& op, const OperationChain& first) {
    op.steps_.insert(op.steps_.begin(), first.steps_.begin(), first.steps_.end());
}

bool runRollingBack(const OperationChain& chain, const OperationChain& inverse) {
    const std::size_t ran = chain.runUntilFailure();
    if (ran == chain.size()) return true;
    assert(chain.size() == inverse.size() && "undo and redo chains must be built step by step together");
    if (chain.size() == inverse.size()) inverse.runLast(ran);
    return false;
}

}  // namespace TimelineKit
