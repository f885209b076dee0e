#include "OrvantaAPI/Facades/ExportAPI.h"

#include <exception>

#include "OrvantaAPI/Commands/ProjectCommands.h"

namespace OrvantaAPI {

using CommandBus::CommandError;
using CommandBus::CommandResult;
using Platform::Core::Task;

ExportAPI::ExportAPI(CommandBus::CommandDispatcher& dispatcher, ExportProgress& handlerProgress)
    : dispatcher_(dispatcher), handlerProgress_(handlerProgress) {
    handlerConnection_ =
        handlerProgress_.changed().connect([this](ExportProgress::Property property) { handlerProgressChanged(property); });
}

void ExportAPI::setProgress(float value) {
    if (value == progress_) return;
    progress_ = value;
    changed_.emit(Property::progress);
}

void ExportAPI::setExporting(bool exporting) {
    if (exporting) setProgress(0.0f);
    if (exporting == isExporting_) return;
    isExporting_ = exporting;
    changed_.emit(Property::isExporting);
}

// Reports of the facade's own export only: the handler's progress while no export of ours runs (an
// export started by a script through the command bus) is not this page's.
void ExportAPI::handlerProgressChanged(ExportProgress::Property property) {
    if (property != ExportProgress::Property::progress || !isExporting_) return;
    const float value = handlerProgress_.progress();
    if (value < progress_) return;  // never backwards within one export
    setProgress(value);
    progressPublisher_.emit(value);
}

void ExportAPI::finish(std::filesystem::path outputURL, bool succeeded, std::string message) {
    lastOutcome_ = Outcome{std::move(outputURL), succeeded, std::move(message)};
    setExporting(false);
    changed_.emit(Property::lastOutcome);
}

Task<CommandResult> ExportAPI::exportTo(std::filesystem::path outputURL, Platform::Media::ExportPreset preset) {
    if (isExporting_) co_return CommandResult::failure(CommandError::validationFailed(std::string(alreadyExportingMessage)));
    setExporting(true);
    // The task is made before the await: no temporary lives across the suspension.
    auto dispatch = dispatcher_.dispatch(CommandBus::makeCommand(ExportCommand({.outputURL = outputURL, .preset = preset})));
    CommandResult result = co_await std::move(dispatch);
    if (result.isFailure()) finish(outputURL, false, result.error().message());
    else finish(outputURL, true, {});
    co_return result;
}

}  // namespace OrvantaAPI
