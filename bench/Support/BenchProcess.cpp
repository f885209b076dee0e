/*
 * Runs peer programs and reads the CPU time, memory and settings benchmarks need. A child's CPU
 * time comes from the usage record the kernel hands over when it is reaped, this process's own
 * from its CPU clock. Child failures throw, while the progress and memory readers return a
 * fallback value.
 */
#include "BenchProcess.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

extern char** environ;

namespace Bench {

namespace {
double seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}
}  // namespace

double runProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw std::invalid_argument("runProgram needs a program");
    std::vector<char*> argv;
    // These pointers borrow the strings in `arguments`, which must stay unchanged until the spawn
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments.front());
    int status = 0;
    rusage usage{};
    // wait4 gives the usage for this child alone, where RUSAGE_CHILDREN would add up earlier runs
    // too.
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("cannot wait for " + arguments.front());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments.front() + " failed");
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code remove_all reports failures without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

long ffmpegFramesPutOut(const std::filesystem::path& progressFile) {
    std::ifstream progress(progressFile);
    // Later lines overwrite earlier ones: "frame=25" then "frame=50" gives 50.
    long frames = -1;
    for (std::string line; std::getline(progress, line);)
        if (line.starts_with("frame=")) frames = std::strtol(line.c_str() + 6, nullptr, 10);
    return frames;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double totalPages = 0, residentPages = 0;
    if (!(statm >> totalPages >> residentPages)) return 0;
    // statm counts pages: 512 pages of 4096 bytes make 2097152.
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::vector<int> numbersFromEnvironment(const char* name, std::vector<int> defaults) {
    const char* chosen = std::getenv(name);
    // A variable set but empty gives an empty list, not the defaults.
    if (!chosen) return defaults;
    std::vector<int> numbers;
    std::stringstream list(chosen);
    for (std::string item; std::getline(list, item, ',');) numbers.push_back(std::stoi(item));
    return numbers;
}

}  // namespace Bench
