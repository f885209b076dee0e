#pragma once
// PlaybackRebuilder: keeps the transport's player on a composition of the current edit. It watches the
// timeline (its change signal, its event bus, every track's and clip's own changes, the nested timelines of
// its compound clips and its multicam clips' angles and switches), the effect-stack
// store and the transition store; any change schedules a rebuild, coalesced so that at most about four
// run per second. A rebuild takes the build records on the main executor, builds the player item on a
// worker, and back on the main executor puts a new player on it into the transport at the playhead the
// transport has then (the target of a seek still running, else its current time), playing again when it
// was playing. While one build runs, further changes wait for it and trigger one more.
//
// Each build keeps what it made for the next (see PlaybackRecordCache and RenderEngine::CompositionBuildCache):
// an edit makes anew the records and the built tracks of the tracks it changed only, and plans the
// instructions again only around the time it touched.
//
// An effect edit on a stack the player on screen already reads (it reads stacks live) builds nothing: while
// paused the player composes the picture at the playhead again at once, so the viewer shows the edit within
// one render; while playing the next frames show it. A stack new to the player (a clip's first effect) and a
// grade (the records carry a copy of it) schedule a rebuild.
//
// Nothing is built when no clip has media (the transport keeps its player). A failed build keeps the
// previous player, writes "[OrvantaEngine] Failed to build playback composition: <reason>" to standard
// output and tells the user through `failed` (the message "Playback could not be updated: <reason>",
// also kept in `lastFailure` until a build succeeds).
//
// With an audio sink (the mixer's), each new player plays into it, every timeline audio track into its
// mixer track, and the records leave the tracks' own settings to the mixer.
//
// Main executor only. Owned through a shared_ptr: a build still running when its owner is gone drops
// its result.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "AudioEngine/MixerPlaybackSink.h"
#include "OrvantaAPI/Playback/CoalescingTimer.h"
#include "OrvantaAPI/Playback/KeptConnections.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "OrvantaAPI/Playback/PlaybackRecordCache.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Media/DecoderShelf.h"
#include "ProjectModel/ProjectSettings.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

class PlaybackRebuilder : public std::enable_shared_from_this<PlaybackRebuilder> {
public:
    /// What a rebuild reads and writes; the owner keeps the referenced stores alive longer than this.
    struct Sources {
        std::shared_ptr<TimelineKit::TimelineModel> timeline;
        std::shared_ptr<ViewerKit::TransportController> transport;
        std::shared_ptr<RenderEngine::CompositionBuilder> builder;
        ImportedAssetTables* assets = nullptr;
        EffectStackStore* effectStacks = nullptr;
        TransitionStore* transitions = nullptr;
        ColorGradingStore* grades = nullptr;
        /// The project settings of the moment (render size, frame rate).
        std::function<ProjectModel::ProjectSettings()> settings;
        /// Where the players' sound goes; null: players keep their own clock and play nowhere.
        std::shared_ptr<AudioEngine::MixerPlaybackSink> audioSink;
    };
    static constexpr std::chrono::milliseconds minimumInterval{250};

    /// Starts watching; call `schedule` or `rebuild` for a first build.
    static std::shared_ptr<PlaybackRebuilder> make(Sources sources, Platform::Core::ThreadPool& buildPool);
    PlaybackRebuilder(const PlaybackRebuilder&) = delete;
    PlaybackRebuilder& operator=(const PlaybackRebuilder&) = delete;

    /// Asks for a coalesced rebuild.
    void schedule();
    /// Rebuilds now; finishes when the new player is in place (or nothing was built).
    Platform::Core::Task<> rebuild();
    /// Counts the players installed so far.
    std::uint64_t installedCount() const { return installedCount_; }
    /// Counts the players installed so far that have shown their first picture (at the playhead).
    std::uint64_t shownCount() const { return shownCount_; }
    /// True while a build runs or one is scheduled.
    bool isPending() const { return building_ || timer_.isArmed(); }
    /// The tracks, nested timelines and multicam clips whose changes are watched one by one (clips are
    /// watched through their timeline).
    std::size_t watchedObjectCount() const { return watched_.size(); }
    /// Announces each player installed.
    Platform::Core::Signal<>& installed() { return installed_; }
    /// Announces each failed build with its message for the user.
    Platform::Core::Signal<const std::string&>& failed() { return failed_; }
    /// What each build keeps for the next; an export of the same timeline may borrow it.
    const std::shared_ptr<RenderEngine::SharedBuildCache>& buildCache() const { return buildCache_; }
    /// The build records of the timeline as it is now, from the records kept since the last build (an export
    /// of the timeline takes them from here).
    PlaybackBuildRecords currentRecords();
    /// How many tracks the latest build made new records for.
    std::size_t tracksGivenNewRecords() const { return records_.tracksMadeByLastCall(); }
    /// How many clip records the latest build made (the others it kept or copied).
    std::size_t clipRecordsMade() const { return records_.clipRecordsMadeByLastCall(); }
    /// The message of the latest build when it failed; empty once a build succeeded.
    const std::string& lastFailure() const { return lastFailure_; }

private:
    struct CreationToken {};

public:
    PlaybackRebuilder(CreationToken, Sources sources, Platform::Core::ThreadPool& buildPool);

private:
    static Platform::Core::Task<> runBuild(std::weak_ptr<PlaybackRebuilder> self,
                                           std::shared_ptr<RenderEngine::CompositionBuilder> builder,
                                           Platform::Core::ThreadPool& pool, PlaybackBuildRecords records,
                                           std::shared_ptr<RenderEngine::SharedBuildCache> cache);
    /// The timeline audio tracks of a build, in the order the composition gets its audio tracks.
    static std::vector<Platform::Core::Uuid> audioTrackOrder(const PlaybackBuildRecords& records);
    void watch();
    void watchTracksAndClips();
    /// The records of a build about to start, or nothing when no build is to start now.
    std::optional<PlaybackBuildRecords> beginBuild();
    void startScheduledBuild();
    void install(std::shared_ptr<Platform::Media::PlayerItem> item,
                 const std::vector<Platform::Core::Uuid>& audioTracks);
    void reportFailure(const std::string& reason);
    using Stacks = std::unordered_set<std::shared_ptr<const EffectsEngine::EffectStack>>;
    /// The effect stacks the records' pictures read.
    static Stacks stacksOf(const PlaybackBuildRecords& records);
    /// Has the paused player compose the picture at the playhead again.
    void showEditedPicture();
    void buildEnded();

    Sources sources_;
    Platform::Core::ThreadPool& buildPool_;
    CoalescingTimer timer_;
    bool building_ = false;
    bool changedWhileBuilding_ = false;
    std::chrono::steady_clock::time_point lastStart_{};
    std::uint64_t installedCount_ = 0;
    std::uint64_t shownCount_ = 0;
    Platform::Core::Signal<> installed_;
    Platform::Core::Signal<const std::string&> failed_;
    std::string lastFailure_;
    std::vector<Platform::Core::ScopedConnection> connections_;
    /// The tracks, nested timelines and multicam clips watched, kept from one rebuild to the next.
    KeptConnections watched_;
    /// Shared with the exports of the timeline, which borrow it while no rebuild runs.
    std::shared_ptr<RenderEngine::SharedBuildCache> buildCache_;
    /// The records of the tracks an edit did not touch, kept for the next build.
    PlaybackRecordCache records_;
    /// The decoders each player leaves to the next: the first picture after an edit reads the frames the
    /// previous player's decoders hold instead of opening the files again.
    std::shared_ptr<Platform::Media::DecoderShelf> decoderShelf_;
    /// The effect stacks the installed player reads, and those of the build running.
    Stacks shownStacks_;
    Stacks buildingStacks_;
};

}  // namespace OrvantaAPI
