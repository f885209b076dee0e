#pragma once
// JKLShuttleController: the editor's J/K/L keys over the transport. L plays forward and speeds up along
// the ladder 1, 2, 4, 8, 16, 32; J does the same backwards; from the other direction either key jumps
// straight to normal speed. K stops the shuttle and pauses; K with J or L steps one frame.
//
// Every non-zero speed puts the transport in `shuttling` with that speed (so `isPlaying` stays false),
// zero pauses it. Play, pause and stop called on the transport directly leave `currentSpeed` alone.
// `changed` announces `currentSpeed` when its value changes. Main executor only.

#include <array>
#include <memory>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Signal.h"
#include "ViewerKit/TransportController.h"

namespace ViewerKit {

class JKLShuttleController {
public:
    static constexpr std::array<double, 6> speedLadder{1, 2, 4, 8, 16, 32};

    /// `transport` must not be null; the shuttle keeps it alive.
    explicit JKLShuttleController(std::shared_ptr<TransportController> transport);

    /// Negative is reverse, 0 is stopped.
    double currentSpeed() const { return currentSpeed_; }
    const std::shared_ptr<TransportController>& transport() const { return transport_; }
    Platform::Core::Signal<>& changed() { return changed_; }

    void pressJ();
    void pressK();
    void pressL();
    /// K held with J: stops the shuttle and steps one frame back (clamped at zero).
    void pressKJ(const CoreMediaPlus::Rational& frameRate);
    /// K held with L: stops the shuttle and steps one frame forward.
    void pressKL(const CoreMediaPlus::Rational& frameRate);

private:
    void setSpeed(double speed);

    double currentSpeed_ = 0;
    std::shared_ptr<TransportController> transport_;
    Platform::Core::Signal<> changed_;
};

}  // namespace ViewerKit
