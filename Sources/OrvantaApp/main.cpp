// The editor's entry: a Qt application with the one App; runs until the application quits.
// `--remote-control-port N` moves the remote-control server off its default port (8080), so that several
// editors (or an editor and a script driving it) can run on one machine; `--no-background-rendering` leaves
// the frames around the playhead to be composed when shown instead of ahead (less memory, less smooth
// playback of heavy effects); `--frame-cache-mb N` bounds the composed frames kept for playback (pre-rendered
// around the playhead, just played) to N MiB instead of 128; `--jack` plays the sound on a running JACK server instead
// of ALSA's default output. The heap is limited to a few arenas before any thread starts (ProcessHeap.h says why).
#include <cstdint>
#include <cstdio>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>

#include "OrvantaApp/App.h"
#include "OrvantaApp/MainWindowView.h"
#include "Platform/Core/ProcessHeap.h"

int main(int argc, char** argv) {
    Platform::Core::limitHeapArenas();
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Orvanta");
    QApplication::setApplicationName("Orvanta");

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption("remote-control-port", "Port of the remote-control server on 127.0.0.1.",
                                        "port", "8080");
    parser.addOption(portOption);
    const QCommandLineOption noPrerenderOption("no-background-rendering",
                                               "Compose the frames around the playhead only when they are shown.");
    parser.addOption(noPrerenderOption);
    const QCommandLineOption frameCacheOption(
        "frame-cache-mb", "MiB of composed frames kept for playback (pre-rendered and just played); 128 by default.",
        "MiB");
    parser.addOption(frameCacheOption);
    const QCommandLineOption jackOption("jack",
                                        "Play the sound on a running JACK server instead of ALSA's default output.");
    parser.addOption(jackOption);
    parser.process(application);
    bool isNumber = false;
    const auto port = parser.value(portOption).toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        std::fprintf(stderr, "--remote-control-port: expected a port from 1 to 65535, got \"%s\"\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }

    std::optional<std::int64_t> frameCacheBytes;
    if (parser.isSet(frameCacheOption)) {
        const auto megabytes = parser.value(frameCacheOption).toUInt(&isNumber);
        if (!isNumber || megabytes > 1024 * 1024) {
            std::fprintf(stderr, "--frame-cache-mb: expected a number of MiB from 0 to 1048576, got \"%s\"\n",
                         qPrintable(parser.value(frameCacheOption)));
            return 2;
        }
        frameCacheBytes = std::int64_t{megabytes} << 20;
    }

    OrvantaApp::App app(OrvantaApp::AppOptions{.remoteControlPort = static_cast<std::uint16_t>(port),
                                               .jackAudio = parser.isSet(jackOption),
                                               .backgroundRendering = !parser.isSet(noPrerenderOption),
                                               .frameCacheBytes = frameCacheBytes});
    app.openMainWindow();
    return QApplication::exec();
}
