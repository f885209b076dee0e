#include "Platform/Core/TemporaryFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace Platform::Core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view prefix = ".orvanta-";
constexpr std::string_view suffix = ".tmp";

std::string randomHex() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t bits = engine();
    std::string out(12, '0');
    for (char& c : out) {
        c = digits[bits & 15];
        bits >>= 4;
    }
    return out;
}

// The writing process of a temporary of ours, or 0 for any other name.
pid_t writerOf(std::string_view name) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A process over its file size limit (ulimit -f) is killed by SIGXFSZ at the write that crosses it, and the
// session's unsaved work goes with it. Ignored, that write fails with EFBIG instead, and the writer reports it and
// removes its temporary as it does on a full disk. Every writer of ours names its temporary here first.
void takeFileSizeLimitAsAWriteError() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

}  // namespace

fs::path temporaryPathIn(const fs::path& folder) {
    takeFileSizeLimitAsAWriteError();
    return folder / (std::string(prefix) + std::to_string(::getpid()) + "-" + randomHex() + std::string(suffix));
}

int removeStaleTemporaries(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        const pid_t writer = writerOf(entry.path().filename().native());
        if (writer <= 0 || writer == ::getpid() || processRuns(writer)) continue;
        if (entry.is_regular_file(error) && fs::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

void removeStaleTemporariesOnce(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> swept;
    std::error_code error;
    fs::path key = fs::weakly_canonical(folder, error);
    if (error) key = folder;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(key).second) return;
    }
    removeStaleTemporaries(folder);
}

void removeStaleTemporariesWithin(const fs::path& root) {
    removeStaleTemporariesOnce(root);
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error) return;
    for (const auto& entry : entries)
        if (entry.is_directory(error) && !entry.is_symlink(error)) removeStaleTemporariesOnce(entry.path());
}

}  // namespace Platform::Core
