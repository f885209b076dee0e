/*
 * Turns key presses into a signed speed and passes it to the transport, where zero means pause.
 * The sign gives the direction and the ladder the size.
 */
#include "ViewerKit/JKLShuttleController.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace ViewerKit {

namespace {

// The first ladder entry strictly above `magnitude`; nothing at the top of the ladder.
std::optional<double> nextLadderSpeed(double magnitude) {
    for (double speed : JKLShuttleController::speedLadder)
        if (speed > magnitude) return speed;
    return std::nullopt;
}

}  // namespace

JKLShuttleController::JKLShuttleController(std::shared_ptr<TransportController> transport)
    : transport_(std::move(transport)) {
    if (!transport_) throw std::invalid_argument("A shuttle needs a transport controller.");
}

void JKLShuttleController::pressL() {
    if (currentSpeed_ <= 0) return setSpeed(1);
    // At 32 there is no next entry, so the press does nothing.
    if (const auto next = nextLadderSpeed(currentSpeed_)) setSpeed(*next);
}

void JKLShuttleController::pressJ() {
    if (currentSpeed_ >= 0) return setSpeed(-1);
    // The ladder holds magnitudes, so the sign is removed for the lookup and put back: -4 looks up
    // 4, finds 8 and sets -8.
    if (const auto next = nextLadderSpeed(-currentSpeed_)) setSpeed(-*next);
}

void JKLShuttleController::pressK() {
    setSpeed(0);
    transport_->pause();
}

void JKLShuttleController::pressKJ(const CoreMediaPlus::Rational& frameRate) {
    // Stopping first pauses the transport before it steps.
    setSpeed(0);
    transport_->stepBackward(1, frameRate);
}

void JKLShuttleController::pressKL(const CoreMediaPlus::Rational& frameRate) {
    setSpeed(0);
    transport_->stepForward(1, frameRate);
}

void JKLShuttleController::setSpeed(double speed) {
    if (speed != currentSpeed_) {
        currentSpeed_ = speed;
        // Listeners run before the transport is told of the new speed.
        changed_.emit();
    }
    // The transport hears every press, also one that keeps the speed.
    if (speed != 0) {
        transport_->shuttle(speed);
    } else {
        transport_->pause();
    }
}

}  // namespace ViewerKit
