/*
 * Gathers what playback needs of an item, from a plain asset or from a composition, and turns
 * exceptions into a failed result. Both branches fill the same fields, but an audio mix comes only
 * with a composition.
 */
#include "Platform/Media/Internal/PlayerItemLoader.h"

#include <exception>

#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

using Core::MediaTime;

namespace {

std::shared_ptr<const Composition> audioOfAsset(const std::shared_ptr<const MediaAsset>& asset, const AssetInfo& info) {
    const AudioTrackInfo* track = info.firstAudioTrack();
    if (!track) return nullptr;
    // A track without a usable duration of its own is taken to last as long as the asset.
    const MediaTime length = track->duration.isNumeric() ? track->duration : info.duration;
    const MediaTimeRange range{MediaTime(0, 1), length};
    // A zero or invalid length gives an item without audio.
    if (!range.isValidAndNotEmpty()) return nullptr;
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID id = composition->addTrack(MediaKind::audio);
    composition->insertSegment(id, asset, 0, range, range);
    return composition;
}

}  // namespace

LoadedItem loadPlayerItem(const PlayerItem& item, const VideoSourceOptions& options) {
    LoadedItem loaded;
    try {
        if (const auto& asset = item.asset()) {
            const auto info = asset->info();
            loaded.duration = info->duration.isNumeric() ? info->duration : MediaTime(0, 1);
            loaded.video = makeAssetVideoSource(*asset, options);
            loaded.audio = audioOfAsset(asset, *info);
        } else {
            loaded.duration = item.composition()->duration();
            loaded.video = makeCompositionVideoSource(item.composition(), item.videoComposition(), options);
            if (!item.composition()->tracks(MediaKind::audio).empty()) loaded.audio = item.composition();
            loaded.audioMix = item.audioMix();
        }
        loaded.succeeded = true;
    } catch (const std::exception& error) {
        // Starts afresh, so a duration or video source set before the throw does not travel with
        // the error.
        loaded = LoadedItem{};
        loaded.errorMessage = error.what();
    }
    return loaded;
}

}  // namespace Platform::Media::Internal
