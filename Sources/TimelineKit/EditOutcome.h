#pragma once
// What a request of the timeline model answers: done, or refused with the reason in one plain sentence that
// the window's status bar and the remote control show as it is ("The clip would overlap V1 at 00:00:04:12").
// The reason is made where the model decides, so no caller has to test the same things again to explain a
// refusal. A done outcome holds nothing but a null pointer: success allocates nothing and builds no text.
//
// `EditOutcomeWith<T>` is the same for a request that makes something (the new clip's id): it reads like an
// optional of the value, and a refusal holds the outcome with its reason.

#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace TimelineKit {

/// What kind of refusal it is, for callers that answer kinds differently (the command bus answers a missing
/// item, an id in use and a timeline grown past its limit as invalid requests, anything else as an edit that
/// failed).
enum class RefusalKind : std::uint8_t {
    /// An id names nothing the edit could act on (clip, track, marker, cue).
    notFound,
    /// The edit cannot be made as asked: empty ranges, cuts outside the clip, trims to nothing, overlaps.
    notPossible,
    /// An addition under an id that something bears already.
    idInUse,
    /// The edit would make the timeline end beyond its duration limit.
    beyondDurationLimit,
    /// An undo or redo found no step to take: an ordinary answer, not a failure.
    nothingToStep,
};

class EditOutcome {
public:
    /// Done.
    EditOutcome() = default;
    static EditOutcome done() { return {}; }
    /// Refused for `reason`; an empty reason is given a generic one, so a refusal always says something.
    static EditOutcome refused(RefusalKind kind, std::string reason) {
        EditOutcome outcome;
        if (reason.empty()) reason = "The edit was refused";
        outcome.refusal_ = std::make_shared<const Refusal>(Refusal{kind, std::move(reason)});
        return outcome;
    }
    static EditOutcome notFound(std::string reason) { return refused(RefusalKind::notFound, std::move(reason)); }
    static EditOutcome notPossible(std::string reason) { return refused(RefusalKind::notPossible, std::move(reason)); }

    bool ok() const { return refusal_ == nullptr; }
    explicit operator bool() const { return ok(); }
    /// The reason of a refusal; empty when done.
    const std::string& reason() const { return refusal_ ? refusal_->reason : noReason(); }
    /// The kind of a refusal; meaningless when done.
    RefusalKind kind() const { return refusal_ ? refusal_->kind : RefusalKind::notPossible; }

private:
    struct Refusal {
        RefusalKind kind;
        std::string reason;
    };
    static const std::string& noReason() {
        static const std::string empty;
        return empty;
    }

    // Shared, so that outcomes copy cheaply; null when done.
    std::shared_ptr<const Refusal> refusal_;
};

template <class T>
class EditOutcomeWith {
public:
    /// Done, with the value made.
    EditOutcomeWith(T value) : value_(std::move(value)) {}
    /// Refused: `refusal` must be a refusal (a done outcome without a value is taken as a generic refusal).
    EditOutcomeWith(EditOutcome refusal)
        : outcome_(refusal.ok() ? EditOutcome::refused(RefusalKind::notPossible, {}) : std::move(refusal)) {
        assert(!outcome_.ok());
    }

    bool ok() const { return value_.has_value(); }
    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    /// The value; throws std::bad_optional_access when refused.
    const T& value() const { return value_.value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    /// The value, or nothing when refused.
    const std::optional<T>& optional() const { return value_; }
    /// Done, or the refusal with its reason.
    const EditOutcome& outcome() const { return outcome_; }
    const std::string& reason() const { return outcome_.reason(); }
    RefusalKind kind() const { return outcome_.kind(); }

    /// The value or nothing, for callers that keep only the value.
    operator std::optional<T>() const { return value_; }

    friend bool operator==(const EditOutcomeWith& outcome, std::nullopt_t) { return !outcome.ok(); }
    friend bool operator==(const EditOutcomeWith& outcome, const T& value) { return outcome.value_ == value; }

private:
    std::optional<T> value_;
    EditOutcome outcome_;
};

}  // namespace TimelineKit
