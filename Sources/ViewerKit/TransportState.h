#pragma once
// TransportState: what the transport is doing — stopped, playing, paused, scrubbing (set only by
// callers, never by the controller) or shuttling at a speed (negative plays backwards).

namespace ViewerKit {

class TransportState {
public:
    enum class Kind { stopped, playing, paused, scrubbing, shuttling };

    static constexpr TransportState stopped() { return TransportState(Kind::stopped, 0); }
    static constexpr TransportState playing() { return TransportState(Kind::playing, 0); }
    static constexpr TransportState paused() { return TransportState(Kind::paused, 0); }
    static constexpr TransportState scrubbing() { return TransportState(Kind::scrubbing, 0); }
    static constexpr TransportState shuttling(double speed) { return TransportState(Kind::shuttling, speed); }

    constexpr Kind kind() const { return kind_; }
    /// The shuttle speed; 0 in every other state.
    constexpr double speed() const { return speed_; }

    friend constexpr bool operator==(const TransportState&, const TransportState&) = default;

private:
    constexpr TransportState(Kind kind, double speed) : kind_(kind), speed_(speed) {}

    Kind kind_;
    double speed_;
};

}  // namespace ViewerKit
