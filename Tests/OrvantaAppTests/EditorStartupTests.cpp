// The editor as a user starts it: the real program, headless (Qt's offscreen platform), on a machine without a
// sound server, started again and again until its remote-control server answers "/health" — it never dies on
// the way, whatever the sound system offers, and plays silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include "Support/LoopbackClient.h"
#include "Support/TempDir.h"

#ifdef ORVANTA_EDITOR

namespace {

/// Starts the editor in `home` (its settings, caches and runtime folder, so no sound server's socket is found).
/// Everything the child needs is made before the fork: between fork and exec it only calls exec.
pid_t startEditor(const std::filesystem::path& home, std::uint16_t port) {
    const std::vector<std::pair<std::string, std::string>> overrides = {{"HOME", home.string()},
                                                                        {"XDG_CONFIG_HOME", (home / "config").string()},
                                                                        {"XDG_CACHE_HOME", (home / "cache").string()},
                                                                        {"XDG_DATA_HOME", (home / "data").string()},
                                                                        {"XDG_RUNTIME_DIR", home.string()},
                                                                        {"QT_QPA_PLATFORM", "offscreen"}};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('='));
        const bool dropped = name == "PULSE_SERVER" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
                             std::ranges::any_of(overrides, [&](const auto& o) { return o.first == name; });
        if (!dropped) environment.push_back(text);
    }
    for (const auto& [name, value] : overrides) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = ORVANTA_EDITOR, portOption = "--remote-control-port", portText = std::to_string(port),
                quiet = "--no-background-rendering";
    std::vector<char*> argv{program.data(), portOption.data(), portText.data(), quiet.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

/// Waits until the editor answers "/health" with {"status":"ok"}; false when it ends first (its wait status
/// in `status`).
bool waitUntilReady(pid_t editor, std::uint16_t port, int& status) {
    for (;;) {
        if (::waitpid(editor, &status, WNOHANG) == editor) return false;
        try {
            const auto reply = TestSupport::parseReply(
                TestSupport::exchange(port, {TestSupport::httpRequest("GET", "/health", port)}));
            if (reply.status == 200 && reply.body == R"({"status":"ok"})") return true;
        } catch (const std::exception&) {
            // not listening yet
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

TEST(EditorStartup, StartsHeadlessWithoutASoundServerEveryTime) {
    int starts = 10;
    if (const char* chosen = std::getenv("ORVANTA_STARTUP_RUNS")) starts = std::atoi(chosen);
    for (int run = 0; run < starts; ++run) {
        TestSupport::TempDir home("orvanta-startup");
        const auto port = TestSupport::freeLoopbackPort();
        const pid_t editor = startEditor(home.path(), port);
        ASSERT_GT(editor, 0);
        int status = 0;
        ASSERT_TRUE(waitUntilReady(editor, port, status)) << "start " << run << ": " << describe(status);
        ::kill(editor, SIGTERM);
        ASSERT_EQ(::waitpid(editor, &status, 0), editor);
        // Ended by the signal it was sent (or by quitting on it), nothing else.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "start " << run << ": " << describe(status);
    }
}

}  // namespace

#endif  // ORVANTA_EDITOR
