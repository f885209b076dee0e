#pragma once
// One text of GET "/timeline" in flight at a time on a server. The first request that finds the timeline at a
// revision whose text is not kept takes the copy (main executor) and writes the text (its server thread); the
// requests that find the same revision meanwhile wait for that text instead of copying and writing it again,
// and all are answered with the same text. A request that finds another revision (an edit came in between)
// starts a text of its own, so no request is answered with a timeline older than the one it found.
//
// What waits is bounded by the requests in progress, which the server's connection limit bounds: a flight
// holds one entry per waiting request and no copy (the writer's frame holds that), the server keeps only its
// newest flight, and an older one goes with the last request that waits for it. A waiting request whose client
// has gone is answered like the others (its reply finds a closed connection); the others never depend on it.
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvantaAPI/RemoteControl/TimelineReply.h"
#include "Platform/Core/Executor.h"

namespace OrvantaAPI {

/// The text of one revision on its way. Any thread.
class TimelineReplyFlight {
public:
    explicit TimelineReplyFlight(TimelineReplyRevision revision) : revision_(std::move(revision)) {}
    TimelineReplyFlight(const TimelineReplyFlight&) = delete;
    TimelineReplyFlight& operator=(const TimelineReplyFlight&) = delete;

    const TimelineReplyRevision& revision() const { return revision_; }
    /// Landed without a text (its writer failed or went away): a request that comes later writes anew.
    bool failed() const;

    /// `co_await flight.text(executor)`: the text once written (null when it could not be), continuing as a
    /// job on `executor` even when the text is there already.
    class Wait {
    public:
        Wait(TimelineReplyFlight& flight, Platform::Core::Executor& executor) : flight_(flight), executor_(executor) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> request) { flight_.wait(request, executor_); }
        std::shared_ptr<const Platform::Core::MappedText> await_resume() const { return flight_.landedText(); }

    private:
        TimelineReplyFlight& flight_;
        Platform::Core::Executor& executor_;
    };
    Wait text(Platform::Core::Executor& executor) { return Wait(*this, executor); }

    /// Hands `text` (null: none could be written) to every request waiting and to those that come later. The
    /// first call counts.
    void land(std::shared_ptr<const Platform::Core::MappedText> text);

private:
    void wait(std::coroutine_handle<> request, Platform::Core::Executor& executor);
    std::shared_ptr<const Platform::Core::MappedText> landedText() const;

    struct Waiting {
        std::coroutine_handle<> request;
        Platform::Core::Executor* executor;
    };
    const TimelineReplyRevision revision_;
    mutable std::mutex mutex_;
    bool landed_ = false;
    std::shared_ptr<const Platform::Core::MappedText> text_;
    std::vector<Waiting> waiting_;
};

/// The request that writes a flight's text. Dropped before it has written (a copy that threw), it lands the
/// flight without a text, so that no request waits for ever.
class TimelineReplyWriter {
public:
    explicit TimelineReplyWriter(std::shared_ptr<TimelineReplyFlight> flight) : flight_(std::move(flight)) {}
    TimelineReplyWriter(TimelineReplyWriter&& other) noexcept = default;
    TimelineReplyWriter& operator=(TimelineReplyWriter&&) = delete;
    ~TimelineReplyWriter();

    /// Writes the text of `copy`, keeps it for the requests that come later (keepTimelineReplyText) and lands
    /// the flight with it; null when it cannot be written (a number that is not finite, a text that is not
    /// UTF-8). Any thread, once.
    std::shared_ptr<const Platform::Core::MappedText> write(const TimelineReplyCopy& copy);

private:
    std::shared_ptr<TimelineReplyFlight> flight_;
};

/// Where one request gets its text: kept already, on its way (wait for `flight`), or to be written by it
/// (`writer`, with `flight` the one it lands).
struct TimelineReplyTurn {
    std::shared_ptr<const Platform::Core::MappedText> kept;
    std::shared_ptr<TimelineReplyFlight> flight;
    std::optional<TimelineReplyWriter> writer;
};

/// A server's flights. Main executor only, where the revisions are read.
class TimelineReplyFlights {
public:
    /// The turn of a request that found the timeline at `revision`.
    TimelineReplyTurn take(TimelineReplyRevision revision);

private:
    std::shared_ptr<TimelineReplyFlight> newest_;
};

}  // namespace OrvantaAPI
