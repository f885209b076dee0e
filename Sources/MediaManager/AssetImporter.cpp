/*
 * Probes media files one by one and condenses what each reports into an ImportedAsset.
 * importAssets opens each file just for the time extractMetadata needs to read its info; the
 * finished records hold no reference to the opened asset. An error thrown on the way leaves
 * through the task, and the records gathered so far go with it.
 */
#include "MediaManager/AssetImporter.h"

#include "Platform/Media/MediaAsset.h"

namespace MediaManager {

using CoreMediaPlus::AudioParams;
using CoreMediaPlus::ColorSpace;
using CoreMediaPlus::Rational;
using CoreMediaPlus::VideoParams;

Platform::Core::Task<std::vector<ImportedAsset>> AssetImporter::importAssets(
    std::vector<std::filesystem::path> urls) const {
    std::vector<ImportedAsset> records;
    records.reserve(urls.size());
    for (const std::filesystem::path& url : urls)
        records.push_back(extractMetadata(Platform::Media::MediaAsset(url), url));
    co_return records;
}

ImportedAsset AssetImporter::extractMetadata(const Platform::Media::MediaAsset& asset,
                                             const std::filesystem::path& url) {
    const auto info = asset.info();
    // The identity is random, so a file listed twice gives two records with different ids.
    ImportedAsset record{Platform::Core::Uuid::random(), url,          displayName(url),
                         Rational(info->duration),       std::nullopt, std::nullopt};
    // The editor works in these two fixed formats whatever the file holds; a later track of a kind
    // replaces what an earlier one set.
    for (const auto& video : info->videoTracks) {
        record.videoParams =
            VideoParams(video.width, video.height, VideoParams::PixelFormat::bgra8Unorm, ColorSpace::rec709);
        record.displayWidth = video.displayWidth();
        record.displayHeight = video.displayHeight();
    }
    for (const auto& video : info->videoTracks) {
        // Tracks without a known rate and stills are passed over, so they don't clear a rate found
        // in an earlier track.
        if (video.frameRate.isKnown() && !video.isStillImage)
            record.frameRate = Rational(video.frameRate.numerator, video.frameRate.denominator);
    }
    for (const auto& audio : info->audioTracks)
        record.audioParams = AudioParams(audio.sampleRate, audio.channelCount, 32);
    // The first video track alone decides whether the file is a still; the probed duration is then
    // replaced by the placement length.
    if (!info->videoTracks.empty() && info->videoTracks.front().isStillImage) {
        record.isStillImage = true;
        record.duration = stillImageDuration;
    }
    return record;
}

}  // namespace MediaManager
