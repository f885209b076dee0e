#pragma once
// AnalysisControl: how the caller of a long media analysis follows and stops it.
//
// The analyses of this module are synchronous and run on the caller's thread (a worker, never the main
// executor); between frames or buffers they call `checkpoint()`, which throws AnalysisCancelled once
// `cancellation` is requested, and `report()`, which hands the share done (0 to 1) to `progress` on the
// analysing thread, at most once for every whole percent.

#include <functional>
#include <stdexcept>
#include <stop_token>

namespace AIFeatures {

class AnalysisCancelled : public std::runtime_error {
public:
    AnalysisCancelled() : std::runtime_error("The analysis was cancelled.") {}
};

class AnalysisControl {
public:
    AnalysisControl() = default;
    AnalysisControl(std::stop_token cancellation, std::function<void(double)> progress)
        : cancellation_(std::move(cancellation)), progress_(std::move(progress)) {}

    void checkpoint() const {
        if (cancellation_.stop_requested()) throw AnalysisCancelled();
    }
    /// Passes `fraction` (clamped to 0…1) on when it is at least one percent past the last one passed.
    void report(double fraction) const;
    /// A control for one pass of several: the same cancellation, and its progress 0…1 reported as
    /// `offset` + `share` × progress here. Must not outlive this control.
    AnalysisControl part(double offset, double share) const {
        return AnalysisControl(cancellation_,
                               [this, offset, share](double fraction) { report(offset + share * fraction); });
    }

private:
    std::stop_token cancellation_;
    std::function<void(double)> progress_;
    mutable int lastPercent_ = -1;
};

}  // namespace AIFeatures
