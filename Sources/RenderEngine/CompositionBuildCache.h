#pragma once
// CompositionBuildCache: what one build of a timeline leaves for the next build of the same timeline, so an
// edit rebuilds only what it touched. Each track keeps its build records and what was made of them (its
// segments, its planned clips and transitions, the names of its offline media); the next build makes anew
// only the tracks whose records differ, and plans the compositor instructions again only over the time
// where the planned tracks differ, keeping the previous instructions elsewhere. When a media file's state
// changed (resolved to another file, gone, unreadable, another length), when tracks were added, removed or
// got other composition ids, everything is made anew. The result equals a build without the cache.
//
// One build at a time may use a cache; a failed build leaves it empty, so the next one builds everything.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/InstructionPlanner.h"

namespace RenderEngine {

/// Media files as the build records name them, each with how many clip records name it.
using TrackMedia = std::map<std::shared_ptr<const Platform::Media::MediaAsset>, std::size_t>;
/// Names of offline media with how many clips of the track show or sound them.
using OfflineNames = std::map<std::string, std::size_t>;

/// One video track as a build made it.
struct BuiltVideoTrack {
    CompositionBuilder::SharedTrackBuildData records;
    /// With the composition ids of its build.
    PlannedVideoTrack planned;
    /// The track's segments and its handle track's, in the order they are inserted, when the build made them all;
    /// emptied once they are in the composition (the cache keeps that, not a second copy).
    std::vector<Platform::Media::CompositionSegment> segments;
    std::vector<Platform::Media::CompositionSegment> handleSegments;
    /// When the build patched the kept track instead: its segments are the previous composition's with the
    /// segments [first, last) replaced by `segments`, and its handle segments likewise.
    struct Patch {
        std::size_t first = 0, last = 0;
        std::size_t handlesFirst = 0, handlesLast = 0;
        /// The handle track is made whole from `handleSegments` (it had none before).
        bool wholeHandles = false;
    };
    std::optional<Patch> patch;
    OfflineNames offline;
    /// The distinct media of its records (before the resolver), so that a build handed the very same records
    /// looks over these instead of every clip.
    TrackMedia media;
    /// Its clip records lie in time order without overlapping, each with a valid start and end: an edit can then
    /// be patched in (see TrackBuilding), what it changes lying apart from the other clips.
    bool plain = false;
    /// Every transition that could be drawn was (none gave way to another it overlaps), so the plan is the set of
    /// those transitions, each found on its own.
    bool everyTransitionPlanned = false;
};

/// One audio track as a build made it.
struct BuiltAudioTrack {
    CompositionBuilder::SharedTrackBuildData records;
    bool silent = false;
    /// Emptied once in the composition, like a video track's.
    std::vector<Platform::Media::CompositionSegment> segments;
    /// As a video track's.
    std::optional<BuiltVideoTrack::Patch> patch;
    /// The track's id in the cached composition.
    Platform::Media::CompositionTrackID trackID = 0;
    Platform::Media::VolumeAutomation volume;
    /// Whether its transitions crossfade: its handle track then holds the sound they blend in (see AudioCrossfades),
    /// with its own gain; its id in the cached composition, and its segments emptied once there like the track's.
    bool crossfades = false;
    Platform::Media::CompositionTrackID handleTrackID = 0;
    std::vector<Platform::Media::CompositionSegment> handleSegments;
    Platform::Media::VolumeAutomation handleVolume;
    OfflineNames offline;
    TrackMedia media;
    bool plain = false;
};

/// What a build found out about one media file.
struct BuiltMediaState {
    std::filesystem::path resolvedPath;
    std::optional<Platform::Core::MediaTime> videoDuration;
    std::optional<Platform::Core::MediaTime> audioDuration;
    bool readable = false;

    friend bool operator==(const BuiltMediaState&, const BuiltMediaState&) = default;
};

class CompositionBuildCache {
public:
    std::vector<BuiltVideoTrack> videoTracks;
    std::vector<BuiltAudioTrack> audioTracks;
    std::map<std::shared_ptr<const Platform::Media::MediaAsset>, BuiltMediaState> media;
    PlannedInstructions instructions;
    /// What the last build made: the segments of a track kept are copied from here.
    std::shared_ptr<const Platform::Media::Composition> composition;
    /// How many tracks the last build made anew (the rest it reused), and whether it planned every span.
    std::size_t rebuiltTracks = 0;
    bool plannedEverySpan = true;

    bool isEmpty() const { return videoTracks.empty() && audioTracks.empty(); }
};

/// A cache that several kinds of build take turns at (the program player's rebuilds and the exports of the
/// same timeline): one build at a time borrows it, and a build that finds it lent out builds without it.
class SharedBuildCache : public std::enable_shared_from_this<SharedBuildCache> {
public:
    /// The cache while borrowed; given back when the lease ends. Empty when it was lent out already.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(std::shared_ptr<SharedBuildCache> owner) : owner_(std::move(owner)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&& other) noexcept {
            giveBack();
            owner_ = std::move(other.owner_);
            return *this;
        }
        ~Lease() { giveBack(); }
        /// Null when the cache was lent out to another build.
        CompositionBuildCache* get() const { return owner_ ? &owner_->cache_ : nullptr; }

    private:
        void giveBack() {
            if (owner_) std::exchange(owner_, nullptr)->lent_.store(false);
        }
        std::shared_ptr<SharedBuildCache> owner_;
    };

    /// Borrows the cache for one build; any thread.
    Lease tryTake() {
        if (lent_.exchange(true)) return {};
        return Lease(shared_from_this());
    }

private:
    std::atomic<bool> lent_{false};
    CompositionBuildCache cache_;
};

/// True when the two records make the same picture and sound.
bool sameClipRecord(const CompositionBuilder::ClipBuildData& a, const CompositionBuilder::ClipBuildData& b);
bool sameTrackRecords(const CompositionBuilder::TrackBuildData& a, const CompositionBuilder::TrackBuildData& b);
/// The same for shared records; the very same object is alike without a look at its clips.
bool sameTrackRecords(const CompositionBuilder::SharedTrackBuildData& a,
                      const CompositionBuilder::SharedTrackBuildData& b);

/// The time range where `before` and `after` (the same track in two builds) place different shown parts,
/// clips or transitions; nothing when they place the same.
std::optional<std::pair<CoreMediaPlus::Rational, CoreMediaPlus::Rational>> changedRange(const PlannedVideoTrack& before,
                                                                                        const PlannedVideoTrack& after);

}  // namespace RenderEngine
