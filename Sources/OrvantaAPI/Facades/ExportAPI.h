#pragma once
// ExportAPI: the deliver page's export of the timeline to a movie file. `exportTo` dispatches one
// "export.start" command and reports on it: `isExporting` while it runs, `progress` from 0 to 1 as the
// export handler reports it (each report also goes to the `progressPublisher`'s subscribers), and the
// outcome of the last export — success, cancellation, or the error text — for a page that appears later,
// until it is dismissed.
//
// One export at a time: a second `exportTo` while one runs is refused with "An export is already in
// progress" (CommandError validationFailed); the running export and the last outcome are left alone.
// An export started elsewhere (a script's "export.start") shows here too: `isExporting` and `progress`
// follow it and `cancelExport` stops it; it records no outcome.
//
// Progress arrives through the engine's ExportProgress, which the handler raises on the main executor:
// the facade mirrors it, so its observers are called there too. Values within one export never decrease;
// 1 is reached only by an export that succeeded.
//
// Main executor only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/ExportPreset.h"

namespace OrvantaAPI {

class ExportProgress;

class ExportAPI {
public:
    enum class Property { progress, isExporting, lastOutcome };

    /// How the last export ended.
    struct Outcome {
        std::filesystem::path outputURL;
        bool succeeded = false;
        /// The error's text when it failed; empty on success.
        std::string message;
        /// It failed because it was cancelled (`cancelExport`, "export.cancel", or a project opened meanwhile).
        bool cancelled = false;
    };

    /// What an export may set beyond its preset: the picture size (both sides) and the exact frame rate.
    struct Settings {
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        std::optional<CoreMediaPlus::Rational> frameRate;
    };

    static constexpr std::string_view alreadyExportingMessage = "An export is already in progress";

    ExportAPI(CommandBus::CommandDispatcher& dispatcher, ExportProgress& handlerProgress);
    ExportAPI(const ExportAPI&) = delete;
    ExportAPI& operator=(const ExportAPI&) = delete;

    float progress() const { return progress_; }
    bool isExporting() const { return isExporting_; }
    const std::optional<Outcome>& lastOutcome() const { return lastOutcome_; }
    /// Every progress report, from the moment of subscription (no stored value).
    Platform::Core::Signal<float>& progressPublisher() { return progressPublisher_; }
    /// Announces a property when an assignment changes its value.
    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// Sets `isExporting`; true also resets `progress` to 0.
    void setExporting(bool exporting);

    /// Exports the timeline to `outputURL` with `preset`; returns the dispatcher's result (the outcome is
    /// recorded either way).
    Platform::Core::Task<CommandBus::CommandResult> exportTo(std::filesystem::path outputURL,
                                                             Platform::Media::ExportPreset preset,
                                                             Settings settings = {});

    /// Stops the running export, the facade's own or one started elsewhere (a script): it ends as cancelled,
    /// leaving whatever stood at its output untouched, and a new export may start. False when none runs.
    bool cancelExport();
    /// Forgets the last outcome (the user has seen it).
    void dismissOutcome();

private:
    void setProgress(float value);
    void handlerExportingChanged();
    void handlerProgressReported();
    void finish(std::filesystem::path outputURL, bool succeeded, std::string message);

    CommandBus::CommandDispatcher& dispatcher_;
    ExportProgress& handlerProgress_;
    float progress_ = 0.0f;
    bool isExporting_ = false;
    /// Between `exportTo`'s start and its end: the export followed is the facade's own.
    bool ownExport_ = false;
    /// The handler has begun the facade's own export (so a cancellation it records is this export's).
    bool ownBegan_ = false;
    bool cancelRequested_ = false;
    std::optional<Outcome> lastOutcome_;
    Platform::Core::Signal<float> progressPublisher_;
    Platform::Core::Signal<Property> changed_;
    Platform::Core::ScopedConnection handlerConnection_;
};

}  // namespace OrvantaAPI
