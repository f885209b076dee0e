#pragma once
// SourceViewerState: what the source viewer shows — the loaded media asset (its file and its id) and the
// viewer's own in and out points, a mark model made with the state and never replaced.
// `changed` announces the file or the id only when its value differs. Main executor only.

#include <filesystem>
#include <optional>
#include <utility>

#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"
#include "ViewerKit/InOutPointModel.h"

namespace ViewerKit {

class SourceViewerState {
public:
    enum class Property { sourceAssetURL, sourceAssetID };

    /// Nothing loaded, no marks.
    SourceViewerState();
    SourceViewerState(const SourceViewerState&) = delete;
    SourceViewerState& operator=(const SourceViewerState&) = delete;

    const std::optional<std::filesystem::path>& sourceAssetURL() const { return sourceAssetURL_; }
    const std::optional<Platform::Core::Uuid>& sourceAssetID() const { return sourceAssetID_; }
    InOutPointModel& inOutPoints() { return inOutPoints_; }
    const InOutPointModel& inOutPoints() const { return inOutPoints_; }
    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// True when both the file and the id are set.
    bool isSourceLoaded() const { return sourceAssetURL_.has_value() && sourceAssetID_.has_value(); }

    /// Sets the file, then the id, then clears the marks left from the previous source.
    void loadSource(const std::filesystem::path& url, const Platform::Core::Uuid& assetID);
    /// Removes the file, then the id, then clears the marks.
    void unloadSource();

private:
    template <class T>
    void write(std::optional<T>& field, std::optional<T> value, Property property) {
        if (field == value) return;
        field = std::move(value);
        changed_.emit(property);
    }

    std::optional<std::filesystem::path> sourceAssetURL_;
    std::optional<Platform::Core::Uuid> sourceAssetID_;
    InOutPointModel inOutPoints_{std::nullopt, std::nullopt};
    Platform::Core::Signal<Property> changed_;
};

}  // namespace ViewerKit
