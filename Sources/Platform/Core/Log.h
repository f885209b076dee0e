#pragma once
// Plain log lines on standard output: `Log::line("[CommandBus] ", "Executing editing.splitClip")` prints
// "[CommandBus] Executing editing.splitClip\n". Each line goes out in one write under a process-wide
// lock, so lines from different threads never interleave. There are no levels and no structured log.
//
// `Log::Capture` is the test hook: while one exists, lines go to it instead of standard output.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Core::Log {

/// Writes `prefix`, `message` and a line break as one line. Safe from any thread.
void line(std::string_view prefix, std::string_view message);

/// Collects the lines written while it exists (each without its line break), in order. Captures nest:
/// the newest one receives the lines, and the previous one resumes when it is destroyed. Create and
/// destroy captures in last-in first-out order.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> lines() const;

private:
    friend void line(std::string_view, std::string_view);
    void append(std::string text);

    Capture* previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace Platform::Core::Log
