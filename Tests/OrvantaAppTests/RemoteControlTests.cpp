/*
 * Starts the real application with its remote-control port set and checks from outside, over a
 * plain TCP socket, that it answers a health request. The request runs on a second thread while
 * the test thread keeps processing events, because the server reports readiness once the main loop
 * has done its part. A second application is then started on a port that a listening socket
 * already holds, to show that its window works without the server. Both applications share one
 * settings store, which outlives them.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "OrvantaApp/App.h"
#include "OrvantaApp/MainWindowView.h"
#include "Platform/Core/Json.h"
#include "Support/LoopbackClient.h"

#include <nlohmann/json.hpp>

namespace {

// One HTTP/1.1 GET; the whole reply as text, or empty when the connection fails.
std::string httpGet(std::uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Bounds each wait for data to 5 s, so a server that accepts but never answers ends the read
    // loop with an error instead of hanging the thread.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    auto address = TestSupport::loopbackAddress(port);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Asking for the connection to be closed lets the loop below read until recv returns 0; on
        // a kept-alive connection it would sit out the timeout after the reply.
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

}  // namespace

class RemoteControlTest : public ::testing::Test {};

TEST_F(RemoteControlTest, AMainWindowOnScreenServesHealthAndAFailedStartIsOnlyLogged) {
    TestSupport::TempDir folder{"orvanta-remote"};
    QSettings settings(QString::fromStdString((folder / "prefs.ini").string()), QSettings::IniFormat);
    const auto port = TestSupport::freeLoopbackPort();
    OrvantaApp::AppOptions options;
    options.remoteControlPort = port;
    options.settings = &settings;
    options.silentAudio = true;
    {
        OrvantaApp::App app(std::move(options));
        auto& window = app.openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(app.serverStartFailures(), 0);

        std::atomic<bool> done = false;
        std::string reply;
        // The server answers "starting" until the engine's command handlers are registered on the main loop,
        // which runs meanwhile.
        std::thread client([&] {
            // Up to 600 tries with 50 ms between them: about 30 s of pauses, plus the time of the
            // requests.
            for (int attempt = 0; attempt < 600; ++attempt) {
                reply = httpGet(port, "/health");
                if (reply.find("\"ok\"") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Set when the tries run out as well, so it tells that the thread is finished, not
            // that the reply was good; the checks on the reply decide that.
            done = true;
        });
        const bool finished = OrvantaAppTesting::processUntil([&] { return done.load(); });
        // Joined before the assertion, since returning with a joinable thread would terminate the
        // process. The join also makes it sound to read the reply here without a lock.
        client.join();
        ASSERT_TRUE(finished);
        const auto body = reply.substr(reply.find("\r\n\r\n") + 4);
        EXPECT_NE(reply.find("200"), std::string::npos) << reply;
        EXPECT_EQ(Platform::Core::Json::parse(body), nlohmann::json({{"status", "ok"}})) << reply;
    }
    // Carries out pending deleteLater calls now, so leftovers of the first application are gone
    // before the second one starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The port taken by another listener: the window still opens and works; the failure is counted.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    const auto busyPort = TestSupport::freeLoopbackPort();
    auto address = TestSupport::loopbackAddress(busyPort);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    OrvantaApp::AppOptions busy;
    busy.remoteControlPort = busyPort;
    busy.settings = &settings;
    busy.silentAudio = true;
    {
        OrvantaApp::App app(std::move(busy));
        auto& window = app.openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(app.serverStartFailures(), 1);
        window.workspace().switchTo(OrvantaApp::WorkspaceType::color);
        EXPECT_EQ(window.workspace().currentWorkspace(), OrvantaApp::WorkspaceType::color);
    }
    ::close(blocker);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
