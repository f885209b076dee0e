/*
 * Tests which alternative the payload holds; a further clip kind must be listed here to reach
 * clipEvents() subscribers.
 */
#include "TimelineKit/TimelineEvent.h"

namespace TimelineKit {

bool TimelineEvent::isClipEvent() const {
    return std::holds_alternative<ClipAdded>(payload) || std::holds_alternative<ClipRemoved>(payload) ||
           std::holds_alternative<ClipMoved>(payload) || std::holds_alternative<ClipResized>(payload) ||
           std::holds_alternative<ClipSplit>(payload);
}

}  // namespace TimelineKit
