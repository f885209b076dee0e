#pragma once
// ExportProgress: the engine's view of the export that runs, if any: whether one runs and how far it
// is, from 0 to 1, and which media the latest export found offline. Within one export the value never decreases, and it reaches 1 only when the movie is
// in place; a failed export ends below 1. A new export starts again at 0.
//
// Written only by the export handler, read by the export views. Main executor only. Observation:
// `changed` announces each property written (`progress` only when the value changes).
#include <string>
#include <utility>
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

    /// Marks an export as running, at progress 0.
    void begin() {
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
    std::vector<std::string> offlineMedia_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace OrvantaAPI
