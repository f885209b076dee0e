/*
 * Moves the playhead by single frames and turns a frame rate given as a double into the rational
 * it stands for. The step overloads form a chain: the double and the default versions first obtain
 * a Rational, then call the Rational version, the one place that checks the rate and touches the
 * transport.
 */
#include "OrvantaAPI/Facades/ViewerAPI.h"

#include <cmath>
#include <cstdint>

namespace OrvantaAPI {

using CoreMediaPlus::Rational;

namespace {

// A rate the transport can divide by: valid and above zero.
bool usableRate(const Rational& rate) { return rate.isValid() && rate > Rational::zero(); }

}  // namespace

ViewerAPI::ViewerAPI(std::unique_ptr<ViewerKit::InOutPointModel> inOutModel,
                     std::unique_ptr<ViewerKit::JKLShuttleController> shuttle,
                     std::unique_ptr<ViewerKit::SourceViewerState> sourceViewer,
                     ViewerKit::TransportController& transport, FrameRateProvider projectFrameRate)
    : inOutModel_(std::move(inOutModel)),
      shuttle_(std::move(shuttle)),
      sourceViewer_(std::move(sourceViewer)),
      transport_(transport),
      projectFrameRate_(std::move(projectFrameRate)) {}

std::unique_ptr<ViewerAPI> ViewerAPI::make(std::shared_ptr<ViewerKit::TransportController> transport,
                                           FrameRateProvider projectFrameRate) {
    // The reference is taken before `transport` is moved into the shuttle, since the pointer is
    // empty afterwards. `transport` must not be null.
    auto& transportRef = *transport;
    return std::make_unique<ViewerAPI>(std::make_unique<ViewerKit::InOutPointModel>(std::nullopt, std::nullopt),
                                       std::make_unique<ViewerKit::JKLShuttleController>(std::move(transport)),
                                       std::make_unique<ViewerKit::SourceViewerState>(), transportRef,
                                       std::move(projectFrameRate));
}

std::optional<Rational> ViewerAPI::exactFrameRate(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0) return std::nullopt;
    // Beyond this the thousandfold no longer fits a signed 64-bit integer.
    constexpr double limit = 9.0e15;
    // This has to come before the casts below: converting a double that is out of the integer's
    // range is undefined behaviour.
    if (framesPerSecond * 1000.0 >= limit) return std::nullopt;
    const double whole = std::round(framesPerSecond);
    // Requiring at least 1 keeps a tiny rate such as 1e-10, which rounds to 0, from becoming a
    // rate of zero.
    if (whole >= 1 && std::fabs(framesPerSecond - whole) < 1e-9) return Rational(static_cast<std::int64_t>(whole), 1);
    // The NTSC family is written rounded (29.97, 23.976, 59.94) but means N × 1000/1001 exactly.
    const double ntscBase = std::round(framesPerSecond * 1.001);
    // For 29.97 the product is 29.99997, within 5e-4 of 30, which gives 30000/1001. 12.5 gives
    // 12.5125, too far from 13, and falls through.
    if (ntscBase >= 1 && std::fabs(framesPerSecond * 1.001 - ntscBase) < 5e-4)
        return Rational(static_cast<std::int64_t>(ntscBase) * 1000, 1001);
    // 12.5 becomes 12500/1000, while 0.0005 truncates to 0 thousandths and is refused by the check
    // below.
    const auto thousandths = static_cast<std::int64_t>(std::trunc(framesPerSecond * 1000.0));
    const Rational rate(thousandths, 1000);
    if (!usableRate(rate)) return std::nullopt;
    return rate;
}

bool ViewerAPI::stepForward(const Rational& frameRate) {
    if (!usableRate(frameRate)) return false;
    transport_.stepForward(1, frameRate);
    return true;
}

bool ViewerAPI::stepBackward(const Rational& frameRate) {
    if (!usableRate(frameRate)) return false;
    transport_.stepBackward(1, frameRate);
    return true;
}

bool ViewerAPI::stepForward(double frameRate) {
    const auto rate = exactFrameRate(frameRate);
    // An empty rate ends the expression before it is dereferenced.
    return rate && stepForward(*rate);
}

bool ViewerAPI::stepBackward(double frameRate) {
    const auto rate = exactFrameRate(frameRate);
    return rate && stepBackward(*rate);
}

// The provider is called anew for each step, so it must hold a callable.
bool ViewerAPI::stepForward() { return stepForward(projectFrameRate_()); }

bool ViewerAPI::stepBackward() { return stepBackward(projectFrameRate_()); }

}  // namespace OrvantaAPI
