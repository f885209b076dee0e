#pragma once
// The tracks of a composition build: what each video or audio track's records make (segments, where each clip
// shows, transitions, volume, offline media), made whole, or patched from what the previous build made of the
// same track when an edit changed a few of its clips. A patch remakes only the clips in the chunks of records the
// edit touched (see ClipRecords) and shares everything else with the previous build; its result is the same as a
// build from nothing. Internal to the composition builder.

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/Core/Task.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaAsset.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"

namespace RenderEngine {

// What each media file gives one build, found once per file: a timeline of thousands of clips cut from a
// few files asks the resolver and the file system once per file, not once per clip.
class BuildMedia {
public:
    using Asset = std::shared_ptr<const Platform::Media::MediaAsset>;

    BuildMedia(const CompositionBuilder::URLResolver& resolver, CompositionBuilder::Purpose purpose)
        : resolver_(resolver), purpose_(purpose) {}

    Platform::Core::Task<Asset> resolved(Asset asset);
    std::optional<Platform::Core::MediaTime> duration(const Asset& asset, Platform::Media::MediaKind kind);
    bool readable(const Asset& asset);

private:
    const CompositionBuilder::URLResolver& resolver_;
    CompositionBuilder::Purpose purpose_;
    std::map<Asset, Asset> resolved_;
    std::map<std::pair<Asset, Platform::Media::MediaKind>, std::optional<Platform::Core::MediaTime>> durations_;
    std::map<Asset, bool> readable_;
};

/// A segment playing `clip`'s source from `timelineOffset` into the clip for `length` of timeline time, at `at` on
/// the composition. Nothing when the clip's speed has no exact form.
std::optional<Platform::Media::CompositionSegment> clipSegment(const CompositionBuilder::ClipBuildData& clip,
                                                               std::shared_ptr<const Platform::Media::MediaAsset> asset,
                                                               const CoreMediaPlus::Rational& timelineOffset,
                                                               const CoreMediaPlus::Rational& length,
                                                               const CoreMediaPlus::Rational& at);
/// The source time the clip would play at `timelineOffset` (possibly outside the clip), for the handle checks of
/// transitions; nothing for ramped clips, which have no handles.
std::optional<CoreMediaPlus::Rational> linearSourceTime(const CompositionBuilder::ClipBuildData& clip,
                                                        const CoreMediaPlus::Rational& timelineOffset);

Platform::Core::Task<BuiltVideoTrack> buildVideoTrack(CompositionBuilder::SharedTrackBuildData records,
                                                      BuildMedia& media);
Platform::Core::Task<BuiltAudioTrack> buildAudioTrack(CompositionBuilder::SharedTrackBuildData records, bool silent,
                                                      BuildMedia& media);

/// `before` (a track of the previous build, whose segments `earlier` holds) patched to `records`: the same as
/// `buildVideoTrack(records)` when the media are as they were. Nothing when the edit cannot be patched in (the
/// track's clips overlap, a transition gave way to another, its own settings changed…): it is then made whole.
Platform::Core::Task<std::optional<BuiltVideoTrack>> patchVideoTrack(const BuiltVideoTrack& before,
                                                                     const Platform::Media::Composition& earlier,
                                                                     CompositionBuilder::SharedTrackBuildData records,
                                                                     BuildMedia& media);
Platform::Core::Task<std::optional<BuiltAudioTrack>> patchAudioTrack(const BuiltAudioTrack& before,
                                                                     const Platform::Media::Composition& earlier,
                                                                     CompositionBuilder::SharedTrackBuildData records,
                                                                     bool silent, BuildMedia& media);

/// The media the track's clips name.
TrackMedia mediaOf(const CompositionBuilder::TrackBuildData& track);
/// The same for `records`, from `media` (those of `before`): only the clips outside the chunks the two share are
/// looked at.
TrackMedia mediaAfterEdit(TrackMedia media, const CompositionBuilder::TrackBuildData& before,
                          const CompositionBuilder::TrackBuildData& records);

}  // namespace RenderEngine
