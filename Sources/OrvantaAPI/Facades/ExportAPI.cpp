/*
 * Runs one export command at a time and mirrors the handler's progress store as observable state.
 * The constructor's subscription feeds `handlerExportingChanged` and `handlerProgressReported`;
 * `exportTo` sets the shared flags, dispatches the command and ends in `finish`, which records the
 * outcome. While `ownExport_` is set, the handler's start and stop do not move `isExporting_`, so
 * the facade stays busy from before the dispatch until the result has arrived.
 */
#include "OrvantaAPI/Facades/ExportAPI.h"

#include <exception>

#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Stores/ExportProgress.h"

namespace OrvantaAPI {

using CommandBus::CommandError;
using CommandBus::CommandResult;
using Platform::Core::Task;

ExportAPI::ExportAPI(CommandBus::CommandDispatcher& dispatcher, ExportProgress& handlerProgress)
    : dispatcher_(dispatcher), handlerProgress_(handlerProgress), isExporting_(handlerProgress.isExporting()) {
    handlerConnection_ = handlerProgress_.changed().connect([this](ExportProgress::Property property) {
        if (property == ExportProgress::Property::isExporting) handlerExportingChanged();
        else if (property == ExportProgress::Property::progress) handlerProgressReported();
    });
}

void ExportAPI::setProgress(float value) {
    if (value == progress_) return;
    progress_ = value;
    changed_.emit(Property::progress);
}

// The reset comes before the equality check, so true restarts progress even if an export was
// already shown, and an observer told of `isExporting` already reads 0.
void ExportAPI::setExporting(bool exporting) {
    if (exporting) setProgress(0.0f);
    if (exporting == isExporting_) return;
    isExporting_ = exporting;
    changed_.emit(Property::isExporting);
}

// An export started elsewhere (a script through the command bus) is followed too, so the page shows it and can
// cancel it; only the facade's own export records an outcome, when `exportTo` ends.
void ExportAPI::handlerExportingChanged() {
    if (!ownExport_) setExporting(handlerProgress_.isExporting());
    else if (handlerProgress_.isExporting()) ownBegan_ = true;
}

// A repeated value, 0.5 after 0.5, announces no property change but still reaches the publisher's
// subscribers; 0.4 after 0.5 reaches neither.
void ExportAPI::handlerProgressReported() {
    if (!isExporting_) return;
    const float value = handlerProgress_.progress();
    if (value < progress_) return;  // never backwards within one export
    setProgress(value);
    progressPublisher_.emit(value);
}

bool ExportAPI::cancelExport() {
    if (!isExporting_) return false;
    cancelRequested_ = true;
    return handlerProgress_.cancel() || ownExport_;
}

void ExportAPI::dismissOutcome() {
    if (!lastOutcome_) return;
    lastOutcome_.reset();
    changed_.emit(Property::lastOutcome);
}

// A late cancel does not relabel an export that succeeded. `ownBegan_` keeps a cancellation the
// store holds from an earlier export from counting against one the handler never began.
void ExportAPI::finish(std::filesystem::path outputURL, bool succeeded, std::string message) {
    // Cancelled here, or elsewhere (a script's "export.cancel", a project opened meanwhile).
    const bool cancelled = !succeeded && (cancelRequested_ || (ownBegan_ && handlerProgress_.cancelRequested()));
    lastOutcome_ = Outcome{std::move(outputURL), succeeded, std::move(message), cancelled};
    ownExport_ = false;
    // The handler is asked because an export started elsewhere may be running, which is then
    // followed. The outcome is already stored, so observers of `isExporting` can read it.
    setExporting(handlerProgress_.isExporting());
    changed_.emit(Property::lastOutcome);
}

Task<CommandResult> ExportAPI::exportTo(std::filesystem::path outputURL, Platform::Media::ExportPreset preset,
                                        Settings settings) {
    if (isExporting_)
        co_return CommandResult::failure(CommandError::validationFailed(std::string(alreadyExportingMessage)));
    // The flags are set before the start is announced and the command dispatched: a cancel made by
    // an observer is not erased, and the handler's start takes the `ownBegan_` branch.
    cancelRequested_ = false;
    ownExport_ = true;
    ownBegan_ = false;
    setExporting(true);
    // The task is made before the await: no temporary lives across the suspension.
    auto dispatch = dispatcher_.dispatch(CommandBus::makeCommand(ExportCommand({.outputURL = outputURL,
                                                                                .preset = preset,
                                                                                .width = settings.width,
                                                                                .height = settings.height,
                                                                                .frameRate = settings.frameRate})));
    CommandResult result = co_await std::move(dispatch);
    if (result.isFailure()) finish(outputURL, false, result.error().message());
    else finish(outputURL, true, {});
    co_return result;
}

}  // namespace OrvantaAPI
