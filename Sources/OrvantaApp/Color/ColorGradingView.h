#pragma once
// ColorGradingView: the colour page. It grades the current clip (the first selected clip of the timeline)
// with three colour wheels — lift, gamma and gain — written as the twelve parameters of one colour-wheel
// node of the clip's grading graph through the engine's colour-grading facade.
//
// Selecting a clip only reads: its first colour-wheel node (depth first) is shown, or neutral wheels when it
// has none, and nothing is written. A user edit of a wheel, or Reset, writes all twelve values, making the
// node ("Color Wheels" under the graph's root) on the first write. Red follows a wheel's horizontal offset,
// blue its vertical offset and green minus their mean; gamma and gain add 1 to each channel, masters are
// written as they are. Without a current clip the page shows "Select a clip to grade". Each gesture — a drag
// of a pad or a master slider from press to release, a key on a slider, Reset — is one step of the undo
// history ("Adjust Gain Wheel", "Reset Color Wheels"), and the wheels follow an undo or redo of the grade.
// Main thread only.
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CoreMediaPlus/ParameterValues.h"
#include "OrvantaApp/Color/ColorWheelControl.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Uuid.h"

class QPushButton;
class QStackedLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace EffectsEngine {
class ColorNode;
class ColorWheelNode;
}  // namespace EffectsEngine

namespace OrvantaApp {

class RepaintBridge;

struct WheelValues {
    WheelState lift, gamma, gain;

    /// The twelve node parameters of these wheels.
    CoreMediaPlus::ParameterValues parameters() const;
    /// The wheels a node's parameters show (green is not read; absent or non-float values are neutral).
    static WheelValues from(const CoreMediaPlus::ParameterValues& parameters);
};

/// The first colour-wheel node in depth-first pre-order, or null.
std::shared_ptr<EffectsEngine::ColorWheelNode> findColorWheelNode(
    const std::shared_ptr<EffectsEngine::ColorNode>& node);

class ColorGradingView final : public QWidget {
    Q_OBJECT
public:
    explicit ColorGradingView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~ColorGradingView() override;

    std::optional<Platform::Core::Uuid> currentClip() const { return shownClip_; }
    std::optional<Platform::Core::Uuid> colorWheelNodeID() const { return nodeID_; }
    WheelValues values() const;
    ColorWheelControl& wheel(int index) { return *wheels_[index]; }
    QPushButton& resetButton() { return *reset_; }
    /// The placeholder shown without a current clip (object name "colorGrading.placeholder").
    QWidget& placeholder() { return *placeholder_; }
    bool showsPlaceholder() const;

    /// Re-reads the selection now (the page also does so on every timeline change).
    void refresh();

private:
    enum class Gesture { lift, gamma, gain, reset };
    void load(const std::optional<Platform::Core::Uuid>& clip);
    void push();
    void reset();
    void beginGesture();
    void endGesture(Gesture gesture);

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::optional<Platform::Core::Uuid> shownClip_;
    std::optional<Platform::Core::Uuid> nodeID_;
    ColorWheelControl* wheels_[3] = {};
    QPushButton* reset_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* wheelRow_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    std::unique_ptr<RepaintBridge> bridge_;
    bool loaded_ = false;
    // The clip's grade (stored form) when the running gesture began; none between gestures.
    std::optional<std::string> gestureBefore_;
    Platform::Core::Uuid gestureClip_;
    Platform::Core::ScopedConnection gradeConnection_;
};

}  // namespace OrvantaApp
