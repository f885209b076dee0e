#pragma once
// ClipModel: one placement of source media on a track — which asset, on which track, where it starts,
// which stretch of the source it covers, at what speed, whether it is enabled, and an optional speed
// ramp. Clips are shared objects (made by `create`), identified by `id`; the timeline's clip store, the
// views and the edit steps refer to the same object.
//
// What the fields mean. The clip covers the timeline from `startTime` up to, not including,
// `startTime + duration()`, where `duration()` is `sourceOut − sourceIn` whatever the speed: `sourceOut`
// is `sourceIn` plus the timeline length, not the end of the source played. The source time played at
// offset o into the clip is `sourceIn + o × speed` (through the ramp instead when one is set), so the
// source actually used is [sourceIn, sourceIn + duration() × speed): `usedSourceRange()`, which
// rendering, interchange and the inspector read. Nothing is validated.
//
// Observation: every setter announces `changed` with the property it wrote, except that writing a value
// equal to the stored one stores it silently (a NaN speed always announces; two absent ramps are equal).
// A ripple moves a long stretch of a track without writing each clip: the clip store's index keeps its clips
// in chunks, and a clip of a chunk moved as a whole reads its start through the chunk's `SharedShift`; such
// a move announces nothing on the clips (the timeline's `clipWritten` announces it once).
// Main executor only.

#include "CoreMediaPlus/TimeRange.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "TimelineKit/CommonTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace TimelineKit {

class ChunkShifts;

class ClipModel {
    struct CreationToken {};

public:
    enum class Property { trackID, startTime, sourceIn, sourceOut, speed, isEnabled, speedRamp };

    /// The value copy of a clip that undo steps keep to build a removed clip again. It names no track
    /// (the track is given when the clip is rebuilt), and carries the enabled flag so a rebuilt clip
    /// comes back exactly as it was.
    struct Snapshot {
        Uuid id;
        Uuid sourceAssetID;
        Rational startTime;
        Rational sourceIn;
        Rational sourceOut;
        double speed = 1.0;
        bool isEnabled = true;
        std::optional<CoreMediaPlus::TimeRemapCurve> speedRamp;
    };

    /// A new clip with speed 1.0, enabled, and no speed ramp.
    static std::shared_ptr<ClipModel> create(Uuid id, Uuid sourceAssetID, Uuid trackID, Rational startTime,
                                             Rational sourceIn, Rational sourceOut);
    /// A new clip object built from `snapshot`, lying on `trackID`, with the snapshot's id.
    static std::shared_ptr<ClipModel> create(const Snapshot& snapshot, Uuid trackID);

    ClipModel(CreationToken, Uuid id, Uuid sourceAssetID, Uuid trackID, Rational startTime, Rational sourceIn,
              Rational sourceOut);
    ClipModel(const ClipModel&) = delete;
    ClipModel& operator=(const ClipModel&) = delete;

    Snapshot snapshot() const;

    const Uuid& id() const { return id_; }
    const Uuid& sourceAssetID() const { return sourceAssetID_; }
    const Uuid& trackID() const { return trackID_; }
    const Rational& startTime() const {
        if (shift_) {
            const Rational& total = shift_->total();
            if (total != shiftSeen_) catchUpWithShift(total);
        }
        return startTime_;
    }
    const Rational& sourceIn() const { return sourceIn_; }
    const Rational& sourceOut() const { return sourceOut_; }
    double speed() const { return speed_; }
    bool isEnabled() const { return isEnabled_; }
    const std::optional<CoreMediaPlus::TimeRemapCurve>& speedRamp() const { return speedRamp_; }

    void setTrackID(Uuid value);
    void setStartTime(Rational value);
    void setSourceIn(Rational value);
    void setSourceOut(Rational value);
    void setSpeed(double value);
    void setEnabled(bool value);
    void setSpeedRamp(std::optional<CoreMediaPlus::TimeRemapCurve> value);

    /// sourceOut − sourceIn: the clip's length on the timeline.
    Rational duration() const { return sourceOut_ - sourceIn_; }
    /// startTime + duration(): the first instant after the clip.
    Rational endTime() const { return startTime() + duration(); }
    /// The ramp's output duration at timescale 600 when a ramp with keyframes is present (the invalid
    /// value when those seconds are not a finite time); otherwise `duration()`.
    Rational outputDuration() const;
    /// Source time shown at `offset` from the clip's start, on the 1/600-second grid before adding
    /// `sourceIn`: through the ramp when present, else offset × speed. An invalid offset counts as 0.
    Rational sourceTime(const Rational& atOutputOffset) const;
    /// How far into the source, from `sourceIn`, the clip plays at `timelineOffset` from its start:
    /// exactly offset × speed (the speed read through `exactSpeed`), or through the ramp, on the
    /// 1/600-second grid, when one is set. The invalid value when it cannot be formed (invalid offset,
    /// a speed with no exact form, a product that does not fit).
    Rational sourceOffset(const Rational& timelineOffset) const;
    /// The source the clip plays: [sourceIn, sourceIn + sourceOffset(duration())). Its duration is the
    /// invalid value when `sourceOffset` cannot be formed.
    CoreMediaPlus::TimeRange usedSourceRange() const;

    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// The clip store's index, told of every change before the `changed` slots, without a connection
    /// object per clip (a timeline holds up to hundreds of thousands of clips). A clip lies in one store
    /// at a time, so it has at most one.
    class StoreObserver {
    public:
        /// Where the clip lay before a write: the index files a clip under these and finds it by them.
        struct Placement {
            Uuid trackID;
            Rational startTime;
        };
        /// After a write that changed `property`; `before` is where the clip lay until then.
        virtual void clipChanged(ClipModel& clip, Property property, const Placement& before) = 0;

    protected:
        ~StoreObserver() = default;
    };
    StoreObserver* storeObserver() const { return storeObserver_; }
    void setStoreObserver(StoreObserver* observer) { storeObserver_ = observer; }

    /// How far a run of clips has moved together: the store's index moves every clip of one of its chunks at
    /// once (ChunkShifts). A clip that follows a shift reads its start as the start it was given plus what the
    /// shift's total grew by since.
    class SharedShift {
    public:
        const Rational& total() const {
            if (shifts_ && seen_ != *moves_) refresh();
            return total_;
        }

    private:
        friend class ChunkShifts;
        /// Looks the total up again (ChunkShifts.cpp).
        void refresh() const;
        const ChunkShifts* shifts_ = nullptr;  // none: the total is zero
        const std::uint64_t* moves_ = nullptr;
        std::size_t index_ = 0;
        mutable std::uint64_t seen_ = 0;
        mutable Rational total_;
    };
    /// For the store's index: the clip takes in what its shift moved it so far, then follows `shift` (none: its
    /// start is its own again), counting from the total `from`.
    void followShift(const SharedShift* shift, const Rational& from) {
        startTime();
        shift_ = shift;
        shiftSeen_ = from;
    }

private:
    template <class T>
    void write(T& field, T value, Property property) {
        const StoreObserver::Placement before{trackID_, startTime()};
        if (!storeReportingChange(field, std::move(value))) return;
        if (storeObserver_) storeObserver_->clipChanged(*this, property, before);
        changed_.emit(property);
    }

    const Uuid id_;
    const Uuid sourceAssetID_;
    Uuid trackID_;
    mutable Rational startTime_;  // as of the shift total `shiftSeen_`
    Rational sourceIn_;
    Rational sourceOut_;
    double speed_ = 1.0;
    bool isEnabled_ = true;
    std::optional<CoreMediaPlus::TimeRemapCurve> speedRamp_;
    StoreObserver* storeObserver_ = nullptr;
    const SharedShift* shift_ = nullptr;
    mutable Rational shiftSeen_;
    void catchUpWithShift(const Rational& total) const {
        startTime_ = startTime_ + (total - shiftSeen_);
        shiftSeen_ = total;
    }
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
