/*
 * Hands out publishers that share the bus's one signal and differ only in their filter. A null
 * filter connects the subscriber directly; otherwise each event is tested first.
 */
#include "TimelineKit/TimelineEventBus.h"

namespace TimelineKit {

ScopedConnection TimelineEventPublisher::subscribe(Subscriber subscriber) const {
    if (!filter_) return subject_->connect(std::move(subscriber));
    // Captures the filter by value, not `this`, because the publisher may be a temporary gone
    // before the first event.
    return subject_->connect([filter = filter_, subscriber = std::move(subscriber)](const TimelineEvent& event) {
        if (filter(event)) subscriber(event);
    });
}

TimelineEventPublisher TimelineEventBus::publisher() const { return TimelineEventPublisher(subject_, nullptr); }

TimelineEventPublisher TimelineEventBus::clipEvents() const {
    return TimelineEventPublisher(subject_, [](const TimelineEvent& event) { return event.isClipEvent(); });
}

TimelineEventPublisher TimelineEventBus::effectEvents() const {
    return TimelineEventPublisher(subject_, [](const TimelineEvent& event) { return event.isEffectEvent(); });
}

}  // namespace TimelineKit
