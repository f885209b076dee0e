// The editor's entry: a Qt application with the one App; runs until the application quits.
// `--remote-control-port N` moves the remote-control server off its default port (8080), so that several
// editors (or an editor and a script driving it) can run on one machine; `--no-background-rendering` leaves
// the frames around the playhead to be composed when shown instead of ahead (less memory, less smooth
// playback of heavy effects); `--jack` plays the sound on a running JACK server instead of ALSA's default output.
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>

#include "OrvantaApp/App.h"
#include "OrvantaApp/MainWindowView.h"

int main(int argc, char** argv) {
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

    OrvantaApp::App app(OrvantaApp::AppOptions{.remoteControlPort = static_cast<std::uint16_t>(port),
                                               .jackAudio = parser.isSet(jackOption),
                                               .backgroundRendering = !parser.isSet(noPrerenderOption)});
    app.openMainWindow();
    return QApplication::exec();
}
