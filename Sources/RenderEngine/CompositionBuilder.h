#pragma once
// CompositionBuilder: turns the timeline's tracks, handed over as plain build records, into what
// playback and export need: a Composition with one media track per timeline track (plus one more per
// track that has transitions, holding the clips' handles inside the transitions), a
// VideoComposition that carries the render size, the frame duration, the VideoCompositor and one
// CompositorInstruction per span between clip and transition boundaries, and an AudioMix.
//
// The records say everything the picture and the sound depend on: a disabled clip is left out; a clip
// plays its source at its speed (source time = sourceIn + offset × speed, or through its speed ramp) and
// covers [startTime, startTime + (sourceOut − sourceIn)) on the timeline; a muted video track shows
// nothing; a muted audio track, and every audio track but the soloed ones when one is soloed, is silent;
// track volume multiplies each clip's volume, and track pan sets the stereo balance. A transition between two adjacent
// clips of a video track is centred on their cut; when either clip lacks media inside it, the clips meet with a cut.
// On an audio track (or the sound of a video track) the same transition crossfades the two clips' sound over its span
// (see AudioCrossfades), the handles it blends in going on an audio track of their own after all the others, named
// by the audio mix. A video clip whose media is offline (missing, unreadable, without video) shows black with its name
// written small, and is silent.
//
// Effect stacks are passed by reference: the compositor reads them live, so effect edits show on the
// next frame without a rebuild; other changes need a new build. The builder keeps no state between
// builds besides `urlResolver`; concurrent builds share only that (a build cache is the caller's).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "EffectsEngine/ColorGradingGraph.h"
#include "EffectsEngine/EffectStack.h"
#include "EffectsEngine/TransitionInstance.h"
#include "Platform/Core/ChunkedVector.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/PlayerItem.h"
#include "Platform/Media/VideoComposition.h"
#include "RenderEngine/HDRConfiguration.h"
#include "RenderEngine/PlacedEffectStack.h"
#include "RenderEngine/PlaybackFrameReuse.h"

namespace RenderEngine {

class CompositionBuildCache;
class FrameCache;

class CompositionBuilder {
public:
    /// One timeline clip.
    struct ClipBuildData {
        Platform::Core::Uuid clipID;
        /// The clip's media; null when the media is not available.
        std::shared_ptr<const Platform::Media::MediaAsset> asset;
        CoreMediaPlus::Rational startTime;
        CoreMediaPlus::Rational sourceIn;
        /// sourceIn plus the clip's length on the timeline.
        CoreMediaPlus::Rational sourceOut;
        std::shared_ptr<const EffectsEngine::EffectStack> effectStack;
        /// The effects of the compound clips this clip is shown through, innermost first: applied after the
        /// clip's own, each from the start of its compound clip.
        std::vector<PlacedEffectStack> enclosingEffects;
        /// The clip's colour grade (a copy nobody edits), applied after its effects; may be null.
        std::shared_ptr<const EffectsEngine::ColorGradingGraph> grade;
        float volume = 1.0f;
        double opacity = 1.0;
        CoreMediaPlus::BlendMode blendMode = CoreMediaPlus::BlendMode::normal;
        bool isEnabled = true;
        double speed = 1.0;
        /// When present, maps the offset into the clip to the source offset from sourceIn (seconds).
        std::optional<CoreMediaPlus::TimeRemapCurve> speedRamp;
        /// What the user calls the clip's media; written on the clip's picture while its media is offline.
        std::string name;

        /// sourceOut − sourceIn: the clip's length on the timeline.
        CoreMediaPlus::Rational duration() const { return sourceOut - sourceIn; }
        CoreMediaPlus::Rational endTime() const { return startTime + duration(); }
    };

    /// A track's clip records, in shared chunks: the records of a track after an edit share every chunk the edit
    /// did not touch with the records before it, and a build tells those chunks alike by identity.
    using ClipRecords = Platform::Core::ChunkedVector<ClipBuildData>;

    /// One timeline track. Mute and transitions apply to both kinds; solo, volume and pan are read for audio
    /// tracks only.
    struct TrackBuildData {
        Platform::Core::Uuid trackID;
        /// In the order they are placed.
        ClipRecords clips;
        bool isMuted = false;
        bool isSolo = false;
        float volume = 1.0f;
        /// −1 (left) … 1 (right).
        float pan = 0.0f;
        std::vector<EffectsEngine::TransitionInstance> transitions;
    };

    /// Track records shared between their maker, the build and the build cache: a track whose records are
    /// the very same object as the previous build's is known unchanged without comparing its clips.
    using SharedTrackBuildData = std::shared_ptr<const TrackBuildData>;

    struct CompositionResult {
        std::shared_ptr<const Platform::Media::Composition> composition;
        std::shared_ptr<const Platform::Media::VideoComposition> videoComposition;
        /// Null when no audio track was made.
        std::shared_ptr<const Platform::Media::AudioMix> audioMix;
        /// The names of the media that were offline (missing or unreadable) for a shown or heard clip,
        /// sorted, each once; a clip without a name counts as "Untitled".
        std::vector<std::string> offlineMedia;
        /// Whether any audio track has sound to give: media with sound, or a clip whose sound is silenced (muted,
        /// not soloed) or offline. False when the only media are files without sound.
        bool holdsSound = false;
    };

    struct RenderSize {
        int width = 1920;
        int height = 1080;
    };

    /// What a composition is built for: playing in the editor, or delivering (exports always read the
    /// original media, whatever plays).
    enum class Purpose { playback, delivery };
    /// Maps the file a clip's media is in to the file actually read for `Purpose` (a proxy when playing);
    /// must be safe to call from any thread.
    using URLResolver = std::function<Platform::Core::Task<std::filesystem::path>(std::filesystem::path, Purpose)>;
    /// Empty by default: media is read from its own file.
    URLResolver urlResolver;
    /// The output colour setup of the compositors the video compositions make.
    HDRConfiguration compositorConfiguration = HDRConfiguration::sdrDefault();
    /// Frames composed ahead of playback (see ComposedFrameKey): player items show a frame it holds instead
    /// of composing it. Null: every frame is composed. Export compositions never read it.
    std::shared_ptr<FrameCache> playbackFrameCache;
    /// The frames player items composed last: an item built after an edit shows the frame of an unchanged
    /// time (the playhead's, above all) at once instead of composing it again. Null: none are kept.
    std::shared_ptr<FrameCache> recentPlaybackFrames = makeRecentPlaybackFrames();

    /// Builds the three objects. `videoTracks` go bottom first. Fails (throws MediaError) when a clip's
    /// range cannot be placed; a clip whose media is missing or unreadable is left out silently. With a
    /// `cache` from the previous build of the same timeline, only what changed since is made anew (see
    /// CompositionBuildCache); the result is the same.
    Platform::Core::Task<CompositionResult> buildComposition(std::vector<TrackBuildData> videoTracks,
                                                             std::vector<TrackBuildData> audioTracks,
                                                             RenderSize renderSize,
                                                             CoreMediaPlus::Rational frameDuration,
                                                             CompositionBuildCache* cache = nullptr,
                                                             Purpose purpose = Purpose::playback);
    Platform::Core::Task<CompositionResult> buildComposition(std::vector<SharedTrackBuildData> videoTracks,
                                                             std::vector<SharedTrackBuildData> audioTracks,
                                                             RenderSize renderSize,
                                                             CoreMediaPlus::Rational frameDuration,
                                                             CompositionBuildCache* cache = nullptr,
                                                             Purpose purpose = Purpose::playback);
    /// The same, wrapped in a player item with its video composition and audio mix.
    Platform::Core::Task<std::shared_ptr<Platform::Media::PlayerItem>> buildPlayerItem(
        std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
        CoreMediaPlus::Rational frameDuration, CompositionBuildCache* cache = nullptr);
    Platform::Core::Task<std::shared_ptr<Platform::Media::PlayerItem>> buildPlayerItem(
        std::vector<SharedTrackBuildData> videoTracks, std::vector<SharedTrackBuildData> audioTracks,
        RenderSize renderSize, CoreMediaPlus::Rational frameDuration, CompositionBuildCache* cache = nullptr);
};

}  // namespace RenderEngine
