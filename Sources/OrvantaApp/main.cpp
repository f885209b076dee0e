// The editor's entry: a Qt application with the one App; runs until the application quits.
#include <QApplication>

#include "OrvantaApp/App.h"
#include "OrvantaApp/MainWindowView.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Orvanta");
    QApplication::setApplicationName("Orvanta");
    OrvantaApp::App app(OrvantaApp::AppOptions{.backgroundRendering = true});
    app.openMainWindow();
    return QApplication::exec();
}
