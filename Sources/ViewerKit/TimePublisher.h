#pragma once
// TimePublisher: the transport's stream of playhead times. A subscriber receives the latest published
// time at once and then every later publication, in order — also a time equal to the one before.
// Main executor only, like the Signal it is built on; only the transport controller publishes.

#include <functional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Signal.h"

namespace ViewerKit {

class TimePublisher {
public:
    using Subscriber = std::function<void(const CoreMediaPlus::Rational&)>;

    explicit TimePublisher(CoreMediaPlus::Rational initial) : latest_(initial) {}
    TimePublisher(const TimePublisher&) = delete;
    TimePublisher& operator=(const TimePublisher&) = delete;

    /// Calls `subscriber` with the latest time now, then with each publication while the connection lives.
    [[nodiscard]] Platform::Core::ScopedConnection subscribe(Subscriber subscriber) {
        subscriber(latest_);
        return published_.connect(std::move(subscriber));
    }
    const CoreMediaPlus::Rational& latest() const { return latest_; }

private:
    friend class TransportController;
    void publish(const CoreMediaPlus::Rational& time) {
        latest_ = time;
        published_.emit(time);
    }

    CoreMediaPlus::Rational latest_;
    Platform::Core::Signal<const CoreMediaPlus::Rational&> published_;
};

}  // namespace ViewerKit
