#pragma once
// The processors this process may run on, for work that sizes its threads to them.

namespace Platform::Core {

/// The CPUs the process's affinity allows (as `taskset` or a container limits it); at least 1.
int usableProcessorCount();

}  // namespace Platform::Core
