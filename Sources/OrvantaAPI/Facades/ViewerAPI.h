#pragma once
// ViewerAPI: the program viewer's in and out points, the J/K/L shuttle, the source viewer (its loaded
// asset and its own in and out points) and single-frame steps of the playhead. It works directly on its
// transport objects, without commands, so nothing here is undoable.
//
// Frame steps are exact: the playhead moves by one frame of a rational rate. The default is the project's
// frame rate as it is at the step; a rate given in frames per second as a double is read as the exact rate
// it names (whole rates as they are, the NTSC family 23.976, 29.97, 59.94 … as N×1000/1001, any other as
// its value truncated to thousandths). A rate that is not finite, not above zero or too large for a
// Rational is refused (false) and leaves the playhead where it is.
//
// Owns its in/out model, shuttle controller and source viewer state; refers to the engine's transport,
// which outlives it. Main executor only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ViewerKit/InOutPointModel.h"
#include "ViewerKit/JKLShuttleController.h"
#include "ViewerKit/SourceViewerState.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

class ViewerAPI {
public:
    /// The project's frame rate (frames per second) as it is now.
    using FrameRateProvider = std::function<CoreMediaPlus::Rational()>;

    ViewerAPI(std::unique_ptr<ViewerKit::InOutPointModel> inOutModel,
              std::unique_ptr<ViewerKit::JKLShuttleController> shuttle,
              std::unique_ptr<ViewerKit::SourceViewerState> sourceViewer, ViewerKit::TransportController& transport,
              FrameRateProvider projectFrameRate);
    /// A viewer with no marks, a resting shuttle over `transport` and no source loaded.
    static std::unique_ptr<ViewerAPI> make(std::shared_ptr<ViewerKit::TransportController> transport,
                                           FrameRateProvider projectFrameRate);
    ViewerAPI(const ViewerAPI&) = delete;
    ViewerAPI& operator=(const ViewerAPI&) = delete;

    ViewerKit::InOutPointModel& inOutModel() const { return *inOutModel_; }
    ViewerKit::JKLShuttleController& shuttle() const { return *shuttle_; }
    ViewerKit::SourceViewerState& sourceViewer() const { return *sourceViewer_; }

    // Program in and out points (no ordering check between the two).
    void setInPoint(const CoreMediaPlus::Rational& time) { inOutModel_->setIn(time); }
    void setOutPoint(const CoreMediaPlus::Rational& time) { inOutModel_->setOut(time); }
    void clearInPoint() { inOutModel_->clearIn(); }
    void clearOutPoint() { inOutModel_->clearOut(); }
    void clearInOutPoints() { inOutModel_->clearBoth(); }
    const std::optional<CoreMediaPlus::Rational>& inPoint() const { return inOutModel_->inPoint(); }
    const std::optional<CoreMediaPlus::Rational>& outPoint() const { return inOutModel_->outPoint(); }
    std::optional<CoreMediaPlus::Rational> markedDuration() const { return inOutModel_->markedDuration(); }
    bool isInRange(const CoreMediaPlus::Rational& time) const { return inOutModel_->contains(time); }

    // J/K/L.
    void pressJ() { shuttle_->pressJ(); }
    void pressK() { shuttle_->pressK(); }
    void pressL() { shuttle_->pressL(); }
    void resetShuttle() { shuttle_->pressK(); }
    double shuttleSpeed() const { return shuttle_->currentSpeed(); }
    bool isShuttling() const { return shuttle_->currentSpeed() != 0; }

    // Source viewer.
    void loadSource(const std::filesystem::path& url, const Platform::Core::Uuid& assetID) {
        sourceViewer_->loadSource(url, assetID);
    }
    void unloadSource() { sourceViewer_->unloadSource(); }
    bool isSourceVisible() const { return sourceViewer_->isSourceLoaded(); }
    const std::optional<Platform::Core::Uuid>& sourceAssetID() const { return sourceViewer_->sourceAssetID(); }
    const std::optional<std::filesystem::path>& sourceAssetURL() const { return sourceViewer_->sourceAssetURL(); }
    const std::optional<CoreMediaPlus::Rational>& sourceInPoint() const {
        return sourceViewer_->inOutPoints().inPoint();
    }
    const std::optional<CoreMediaPlus::Rational>& sourceOutPoint() const {
        return sourceViewer_->inOutPoints().outPoint();
    }
    void setSourceInPoint(const CoreMediaPlus::Rational& time) { sourceViewer_->inOutPoints().setIn(time); }
    void setSourceOutPoint(const CoreMediaPlus::Rational& time) { sourceViewer_->inOutPoints().setOut(time); }
    void clearSourceInOutPoints() { sourceViewer_->inOutPoints().clearBoth(); }

    // One-frame steps; false when the rate is refused (nothing moves).
    bool stepForward();
    bool stepBackward();
    bool stepForward(double frameRate);
    bool stepBackward(double frameRate);
    bool stepForward(const CoreMediaPlus::Rational& frameRate);
    bool stepBackward(const CoreMediaPlus::Rational& frameRate);

    /// The exact rate a frames-per-second double names, or nothing when it cannot be one (see above).
    static std::optional<CoreMediaPlus::Rational> exactFrameRate(double framesPerSecond);

private:
    std::unique_ptr<ViewerKit::InOutPointModel> inOutModel_;
    std::unique_ptr<ViewerKit::JKLShuttleController> shuttle_;
    std::unique_ptr<ViewerKit::SourceViewerState> sourceViewer_;
    ViewerKit::TransportController& transport_;
    FrameRateProvider projectFrameRate_;
};

}  // namespace OrvantaAPI
