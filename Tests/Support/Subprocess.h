#pragma once
// Runs a program without a shell and collects its exit status and output.

#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not be started or ended by a signal
    std::string output;  // standard output and standard error, interleaved
};

/// Runs argv[0] (looked up on PATH) with the given arguments and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

}  // namespace TestSupport
