#include "OrvantaAPI/RemoteControl/TimelineReplyFlight.h"

namespace OrvantaAPI {

bool TimelineReplyFlight::failed() const {
    std::lock_guard lock(mutex_);
    return landed_ && !text_;
}

void TimelineReplyFlight::wait(std::coroutine_handle<> request, Platform::Core::Executor& executor) {
    {
        std::lock_guard lock(mutex_);
        if (!landed_) {
            waiting_.push_back({request, &executor});
            return;
        }
    }
    executor.post([request] { request.resume(); });
}

std::shared_ptr<const Platform::Core::MappedText> TimelineReplyFlight::landedText() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void TimelineReplyFlight::land(std::shared_ptr<const Platform::Core::MappedText> text) {
    std::vector<Waiting> waiting;
    {
        std::lock_guard lock(mutex_);
        if (landed_) return;
        landed_ = true;
        text_ = std::move(text);
        waiting.swap(waiting_);
    }
    // Each continues as a job of its own: none runs inside another's reply, nor under the lock.
    for (const auto& entry : waiting) entry.executor->post([request = entry.request] { request.resume(); });
}

TimelineReplyWriter::~TimelineReplyWriter() {
    if (flight_) flight_->land(nullptr);
}

std::shared_ptr<const Platform::Core::MappedText> TimelineReplyWriter::write(const TimelineReplyCopy& copy) {
    std::shared_ptr<const Platform::Core::MappedText> text;
    try {
        text = keepTimelineReplyText(flight_->revision(), copy);
    } catch (...) {
        // Answered as a failure by every request of the flight; the next one after it writes anew.
    }
    flight_->land(text);
    flight_.reset();
    return text;
}

TimelineReplyTurn TimelineReplyFlights::take(TimelineReplyRevision revision) {
    TimelineReplyTurn turn;
    turn.kept = keptTimelineReplyText(revision);
    if (turn.kept) return turn;
    if (newest_ && newest_->revision() == revision && !newest_->failed()) {
        turn.flight = newest_;
        return turn;
    }
    // Another revision than the newest flight's: it is left to the requests that wait for it.
    newest_ = std::make_shared<TimelineReplyFlight>(std::move(revision));
    turn.flight = newest_;
    turn.writer.emplace(newest_);
    return turn;
}

}  // namespace OrvantaAPI
