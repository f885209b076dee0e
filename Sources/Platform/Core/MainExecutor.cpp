/*
 * Holds the process-wide main executor in one atomic pointer, so threads can look it up without a
 * lock. Installing releases and each lookup acquires, so a thread that sees the pointer also sees
 * what the installer wrote before it.
 */
#include "Platform/Core/MainExecutor.h"

#include <atomic>
#include <stdexcept>

namespace Platform::Core {
namespace {

std::atomic<Executor*> installedMainExecutor{nullptr};

}  // namespace

Executor* setMainExecutor(Executor* executor) {
    return installedMainExecutor.exchange(executor, std::memory_order_acq_rel);
}

Executor& mainExecutor() {
    Executor* executor = installedMainExecutor.load(std::memory_order_acquire);
    if (!executor) throw std::logic_error("No main executor is installed.");
    return *executor;
}

bool hasMainExecutor() { return installedMainExecutor.load(std::memory_order_acquire) != nullptr; }

bool isOnMainExecutor() {
    Executor* executor = installedMainExecutor.load(std::memory_order_acquire);
    return executor && executor->isCurrent();
}

}  // namespace Platform::Core
