#pragma once
// TimelineEventBus: the publish/subscribe point of one timeline's change events.
//
// `send` delivers an event synchronously, in sending order, to the subscribers present at that moment,
// before it returns; nothing is stored or replayed, so a later subscriber never sees earlier events.
// Subscribers may unsubscribe (themselves included) or call request operations that send further
// events while being called. Subscribing goes through a publisher: `publisher()` passes every event,
// `clipEvents()` only the five clip kinds, `effectEvents()` only `EffectChanged`. A publisher keeps
// the bus's subject alive, so it may outlive the bus (it then never delivers again).
// Main executor only: delivery runs on the caller's thread, inside the operation that sends.

#include "TimelineKit/TimelineEvent.h"

#include <functional>
#include <memory>

namespace TimelineKit {

class TimelineEventPublisher {
public:
    using Subject = Platform::Core::Signal<const TimelineEvent&>;
    using Subscriber = std::function<void(const TimelineEvent&)>;
    using Filter = bool (*)(const TimelineEvent&);

    TimelineEventPublisher(std::shared_ptr<Subject> subject, Filter filter)
        : subject_(std::move(subject)), filter_(filter) {}

    /// Delivers the events that pass this publisher's filter to `subscriber` until the connection ends.
    ScopedConnection subscribe(Subscriber subscriber) const;

private:
    std::shared_ptr<Subject> subject_;
    Filter filter_;
};

class TimelineEventBus {
public:
    TimelineEventBus() = default;
    TimelineEventBus(const TimelineEventBus&) = delete;
    TimelineEventBus& operator=(const TimelineEventBus&) = delete;

    void send(const TimelineEvent& event) const { subject_->emit(event); }

    TimelineEventPublisher publisher() const;
    TimelineEventPublisher clipEvents() const;
    TimelineEventPublisher effectEvents() const;

private:
    std::shared_ptr<TimelineEventPublisher::Subject> subject_ = std::make_shared<TimelineEventPublisher::Subject>();
};

}  // namespace TimelineKit
