#pragma once
// ExportProgress: the engine's view of the export that runs, if any: whether one runs and how far it
// is, from 0 to 1, and which media the latest export found offline. Within one export the value never
// decreases, and it reaches 1 only when the movie is in place; a failed export ends below 1. A new export starts again
// at 0.
//
// Written only by the export handler, read by the export views. Main executor only, except the
// cancellation flag, which the export's worker reads. Observation: `changed` announces each property
// written (`progress` only when the value changes).
//
// Cancelling: the handler gives `begin` what stops its session; a cancel raises the flag and calls it once.
#include <atomic>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Platform/Core/Signal.h"

namespace OrvantaAPI {

class ExportProgress final {
public:
    enum class Property { progress, isExporting, offlineMedia };

    ExportProgress() = default;
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    float progress() const { return progress_; }
    bool isExporting() const { return isExporting_; }

    /// The names of the media that were offline in the latest export (it showed them as "media offline"
    /// frames and silence); empty when all media was there.
    const std::vector<std::string>& offlineMedia() const { return offlineMedia_; }
    void setOfflineMedia(std::vector<std::string> names) {
        offlineMedia_ = std::move(names);
        changed_.emit(Property::offlineMedia);
    }

    /// Asks the running export to stop (it then fails as cancelled, leaving no file); an export that
    /// begins later runs normally.
    void requestCancel() {
        cancelRequested_ = true;
        if (canceller_) std::exchange(canceller_, nullptr)();
    }
    /// Safe from any thread.
    bool cancelRequested() const { return cancelRequested_; }
    /// Cancels the running export; false when none runs.
    bool cancel() {
        if (!isExporting_) return false;
        requestCancel();
        return true;
    }

    /// Marks an export as running, at progress 0; `canceller` (may be empty) stops its session.
    void begin(std::function<void()> canceller = {}) {
        cancelRequested_ = false;
        canceller_ = std::move(canceller);
        isExporting_ = true;
        changed_.emit(Property::isExporting);
        setProgress(0.0f, true);
    }
    /// Raises the progress of the running export; lower values and values while none runs are ignored.
    void report(float value) {
        if (!isExporting_ || value <= progress_) return;
        setProgress(value > 1.0f ? 1.0f : value, false);
    }
    /// Ends the running export: on success the progress is 1, otherwise it stays where it was.
    void end(bool succeeded) {
        canceller_ = nullptr;
        if (succeeded) setProgress(1.0f, false);
        isExporting_ = false;
        changed_.emit(Property::isExporting);
    }

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    void setProgress(float value, bool always) {
        if (!always && value == progress_) return;
        const bool differs = value != progress_;
        progress_ = value;
        if (differs || always) changed_.emit(Property::progress);
    }

    float progress_ = 0.0f;
    bool isExporting_ = false;
    std::atomic<bool> cancelRequested_ = false;
    std::function<void()> canceller_;
    std::vector<std::string> offlineMedia_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace OrvantaAPI
