/*
 * Saves modified work on a timer and keeps, offers and clears the recovery copy of a project that
 * has no folder. A tick enters saveNow, which either hands the project to the engine's own save or
 * sends a snapshot through the writeCopy coroutine to a one-thread worker. Both paths end in the
 * same callback, which clears saving_, so one auto-save finishes before the next begins. Document
 * notifications remove the recovery copy once the work is unmodified, except while offerRecovery
 * has recovering_ set.
 */
#include "OrvantaApp/AutoSaver.h"

#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <exception>

#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/RecoveryQuestion.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"

namespace OrvantaApp {

namespace {

using Done = std::function<void(bool ok, const std::string& failure)>;

// Writes the snapshot on the worker and reports on the main thread; the frame owns what it needs.
Platform::Core::Task<> writeCopy(std::shared_ptr<Platform::Core::ThreadPool> worker, ProjectModel::Project project,
                                 std::filesystem::path folder, Done done) {
    // Empty means success. The text lives in the coroutine frame, so it survives both thread
    // changes.
    std::string failure;
    co_await Platform::Core::resumeOn(*worker);
    try {
        ProjectModel::ProjectFileManager().save(project, folder);
    } catch (const std::exception& error) {
        failure = error.what();
        // An exception without a text still has to count as a failure, because done() judges by
        // emptiness.
        if (failure.empty()) failure = "the file could not be written";
    }
    // co_await is not allowed inside a catch handler, so success and failure both leave the try
    // block first and share this one return to the main thread, where done() may touch the saver
    // and its windows.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    done(failure.empty(), failure);
}

}  // namespace

AutoSaver::AutoSaver(AppContext& context, std::filesystem::path recoveryFolder,
                     std::optional<std::chrono::milliseconds> interval, QObject* parent)
    : QObject(parent),
      context_(context),
      recoveryFolder_(std::move(recoveryFolder)),
      fixedInterval_(interval),
      worker_(std::make_shared<Platform::Core::ThreadPool>(1)) {
    connect(&timer_, &QTimer::timeout, this, [this] { saveNow(); });
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        // The prefix covers both keys that applyPreferences reads, the switch and the interval.
        if (key.startsWith("autoSave")) applyPreferences();
    });
    // Work that is in its project file again (saved, loaded, new) needs no recovery copy.
    documentConnection_ = EngineServices::observeDocument(*context_.engine, [this] {
        if (!recovering_ && !EngineServices::isModified(*context_.engine)) discardRecovery();
    });
    applyPreferences();
}

// A write under way ends first; its report then finds this saver gone.
AutoSaver::~AutoSaver() { worker_->shutdown(); }

std::filesystem::path AutoSaver::defaultRecoveryFolder() {
    const auto data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(data.toStdString()) / "Orvanta" / "Recovery";
}

// The error_code overload keeps a missing or unreadable folder from throwing; either one simply
// counts as no copy.
bool AutoSaver::hasRecoveryCopy() const {
    std::error_code error;
    return std::filesystem::is_regular_file(recoveryFolder_ / ProjectModel::ProjectFileManager::projectFileName, error);
}

// Starting a running QTimer restarts it, so changing a preference begins a full new interval. The
// switch is checked first and stops the timer even when a fixed interval was given.
void AutoSaver::applyPreferences() {
    auto& preferences = Preferences::shared();
    if (!preferences.flag("autoSaveEnabled")) {
        timer_.stop();
        return;
    }
    // Values below 1 become one minute, since a zero QTimer interval would fire on every pass of
    // the event loop. A preference of 5 gives 300000 ms.
    const auto minutes = std::chrono::minutes(std::max(1, preferences.number("autoSaveIntervalMinutes")));
    const auto interval = fixedInterval_.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(minutes));
    timer_.start(static_cast<int>(interval.count()));
}

void AutoSaver::saveNow() {
    auto& engine = *context_.engine;
    if (saving_ || !EngineServices::isModified(engine)) return;
    // Set before either save starts, since the callback clears it. Ticks that come meanwhile
    // return early, and a later tick picks up newer changes.
    saving_ = true;
    // The report can arrive after the saver is destroyed, hence the QPointer. Only failures are
    // shown; a successful auto-save stays silent.
    auto done = [self = QPointer<AutoSaver>(this)](bool ok, const std::string& message) {
        if (!self) return;
        self->saving_ = false;
        if (!ok && self->context_.reportToWindows)
            self->context_.reportToWindows(false, "Auto-save failed: " + message);
    };
    if (context_.projectFolder) {
        EngineServices::saveProject(engine, *context_.projectFolder, std::move(done));
        return;
    }
    // The snapshot is an argument, so it is taken here on the main thread before the coroutine
    // moves to the worker. Later edits do not reach the copy being written.
    Platform::Core::spawn(Platform::Core::mainExecutor(), writeCopy(worker_, EngineServices::projectSnapshot(engine),
                                                                    recoveryFolder_, std::move(done)));
}

void AutoSaver::offerRecovery(QWidget* parent) {
    if (!hasRecoveryCopy()) return;
    const auto discarded = discardedFolder();
    // Without a chooser in the context the copy is recovered, the answer that loses no work.
    const auto answer = context_.askToRecover
                            ? context_.askToRecover(parent, QString::fromStdString(discarded.string()))
                            : RecoveryAnswer::recover;
    if (answer == RecoveryAnswer::discard) {
        putCopyAside();
        return;
    }
    // Must be set before the load begins: the document observer would otherwise see unmodified
    // work and delete the copy being read. The callback clears it on failure too.
    recovering_ = true;
    EngineServices::recoverProject(*context_.engine, recoveryFolder_,
                                   [self = QPointer<AutoSaver>(this)](bool ok, const std::string& message) {
                                       if (!self) return;
                                       self->recovering_ = false;
                                       if (self->context_.reportToWindows) self->context_.reportToWindows(ok, message);
                                   });
}

// A rename within the recovery folder: the copy is never half-moved. When the rename fails the copy stays
// where it is and is offered again at the next start (the next auto-save of new work replaces it).
void AutoSaver::putCopyAside() {
    const auto name = ProjectModel::ProjectFileManager::projectFileName;
    std::error_code error;
    // The result is not checked here: without the folder the rename below fails and puts its own
    // error into the same variable.
    std::filesystem::create_directories(discardedFolder(), error);
    std::filesystem::rename(recoveryFolder_ / name, discardedFolder() / name, error);
    if (error && context_.reportToWindows)
        context_.reportToWindows(false, "The auto-saved copy could not be put aside: " + error.message());
}

// Removing a file that is not there is no error, so this may be called at any time. The
// "Discarded" folder is left alone.
void AutoSaver::discardRecovery() {
    std::error_code error;
    std::filesystem::remove(recoveryFolder_ / ProjectModel::ProjectFileManager::projectFileName, error);
}

}  // namespace OrvantaApp
