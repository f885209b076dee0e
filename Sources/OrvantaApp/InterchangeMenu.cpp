/*
 * Turns each menu entry into a file choice followed by a call to the interchange facade. An import
 * runs as a coroutine: startImport gets the file, then importFile awaits the load and returns to
 * the main executor to report. An export calls the facade directly in the menu handler. Either
 * way, a standard exception becomes a failure message for the report callback. The menu entries
 * keep a reference to the AppContext, which therefore has to live as long as the window they are
 * connected to.
 */
#include "OrvantaApp/InterchangeMenu.h"

#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <exception>

#include "OrvantaAPI/Facades/InterchangeAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/ReportDialog.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"

namespace OrvantaApp {

namespace {

using Engine = OrvantaAPI::OrvantaEngine;
using LoadedImport = OrvantaAPI::InterchangeAPI::LoadedImport;
using Platform::Core::Task;

enum class Format { edl, fcpxml };

const char* formatName(Format format) { return format == Format::edl ? "EDL" : "FCPXML"; }

QString filterOf(Format format) {
    return format == Format::edl ? "Edit Decision Lists (*.edl);;All Files (*)"
                                 : "FCPXML Files (*.fcpxml);;All Files (*)";
}

// The rate goes to the facade as a double, so 30000/1001 becomes about 29.97. An invalid, zero or
// negative rate falls back to 24.
double framesPerSecond(Engine& engine) {
    const auto rate = EngineServices::projectFrameRate(engine);
    return rate.isValid() && rate.numerator() > 0 ? rate.seconds() : 24.0;
}

std::string fileName(const std::filesystem::path& file) { return file.filename().string(); }

/// The lines of the import report: what the reader noticed, then the media it did not find.
std::vector<std::string> reportLines(const LoadedImport& loaded) {
    std::vector<std::string> lines = loaded.diagnostics;
    for (const auto& missing : loaded.missingMedia)
        lines.push_back("Media not found: " + missing.item.name + " (" + missing.reason + ")");
    return lines;
}

// The parameters are taken by value because the coroutine goes on after startImport has returned,
// when references to its locals would dangle. The shared pointer keeps the engine alive during the
// load, and the QPointer notices a closed window.
Task<> importFile(std::shared_ptr<Engine> engine, Format format, std::filesystem::path file,
                  QPointer<QMainWindow> window, EngineServices::Report report) {
    // A coroutine cannot await inside a catch block, so the handler only records the text. The
    // switch to the main executor and the report follow below, with an empty optional marking the
    // failure.
    std::optional<LoadedImport> loaded;
    std::string failure;
    try {
        auto& interchange = engine->interchange();
        // The task lives in a named local: g++ 12 mishandles a temporary task awaited inside a conditional.
        auto work = format == Format::edl ? interchange.importEDLFileAndLoad(file, framesPerSecond(*engine))
                                          : interchange.importFCPXMLFileAndLoad(file);
        loaded.emplace(co_await std::move(work));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The report and the dialog belong to the user interface, so everything after the load has to
    // run on the main executor.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (!loaded) {
        report(false, std::string(formatName(format)) + " import failed: " + failure);
        co_return;
    }
    // Adds up the clips over all tracks of all sequences: two sequences with 3 and 4 clips report
    // "7 clips", and a single one reports "1 clip".
    std::size_t clips = 0;
    for (const auto& sequence : loaded->project.sequences)
        for (const auto& track : sequence.tracks) clips += track.clips.size();
    report(true, "Imported " + fileName(file) + ": " + std::to_string(clips) + (clips == 1 ? " clip" : " clips"));
    const auto lines = reportLines(*loaded);
    // The window may have closed during the load. The outcome has been reported by then, and only
    // the list is dropped; an import without remarks opens no list.
    if (window && !lines.empty()) showImportReport(*window, QString::fromStdString(fileName(file)), lines);
}

void startImport(AppContext& context, QMainWindow& window, Format format, const EngineServices::Report& report) {
    // Without a chooser the menu entry does nothing. A cancelled choice ends just as quietly, with
    // no report.
    if (!context.chooseFile) return;
    const auto file =
        context.chooseFile(&window, QString("Import %1").arg(formatName(format)), filterOf(format), false);
    if (!file) return;
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          importFile(context.engine, format, *file, QPointer<QMainWindow>(&window), report));
}

void exportFile(AppContext& context, QMainWindow& window, Format format, const EngineServices::Report& report) {
    if (!context.chooseFile) return;
    const auto file = context.chooseFile(&window, QString("Export %1").arg(formatName(format)), filterOf(format), true);
    if (!file) return;
    auto& engine = *context.engine;
    // The title is the file name without its last extension, so "cut.v2.edl" gives "cut.v2".
    const std::string title = file->stem().string();
    // This runs inside a Qt signal handler, and exceptions must not travel through Qt's event
    // loop.
    try {
        if (format == Format::edl) engine.interchange().exportEDLToFile(*file, title, framesPerSecond(engine), false);
        else engine.interchange().exportFCPXMLToFile(*file, title, framesPerSecond(engine));
        report(true, "Exported " + fileName(*file));
    } catch (const std::exception& error) {
        report(false, std::string(formatName(format)) + " export failed: " + error.what());
    }
}

}  // namespace

void addInterchangeMenus(QMenu& file, AppContext& context, QMainWindow& window, EngineServices::Report report) {
    auto* import = file.addMenu(QMenu::tr("Import"));
    auto* exporting = file.addMenu(QMenu::tr("Export"));
    for (const Format format : {Format::edl, Format::fcpxml}) {
        const QString title = QString("%1\u2026").arg(formatName(format));
        // With the window as context object, Qt drops the connection when the window is destroyed,
        // so the captured reference to it is not used afterwards. The format and the report are
        // copied, since both are locals of this function.
        QObject::connect(import->addAction(title), &QAction::triggered, &window,
                         [&context, &window, format, report] { startImport(context, window, format, report); });
        QObject::connect(exporting->addAction(title), &QAction::triggered, &window,
                         [&context, &window, format, report] { exportFile(context, window, format, report); });
    }
}

void showImportReport(QMainWindow& window, const QString& file, const std::vector<std::string>& lines) {
    showReportDialog(window,
                     {"importReport", QDialog::tr("Import Report"),
                      QDialog::tr("%1 was imported. What the timeline does not show:").arg(file)},
                     lines);
}

std::optional<std::filesystem::path> chooseFileWithDialog(QWidget* parent, const QString& title, const QString& filter,
                                                          bool forSaving) {
    const QString chosen = forSaving ? QFileDialog::getSaveFileName(parent, title, QString(), filter)
                                     : QFileDialog::getOpenFileName(parent, title, QString(), filter);
    // The dialog returns an empty string when it is cancelled.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

}  // namespace OrvantaApp
