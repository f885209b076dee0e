#pragma once
// PlayerItem: what a Player plays: one media asset, or a composition with its optional video composition
// and audio mix. It carries the video outputs attached to it and, once a player has loaded it, its
// status: ready, or failed with the reason (a file that cannot be opened gives an item that shows no
// frame and plays no sound; the player goes on working).
//
// The item's content is fixed at construction. Outputs, status and duration are safe to use from any
// thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoOutput.h"

namespace Platform::Media {

class PlayerItem {
public:
    enum class Status { unknown, readyToPlay, failed };

    explicit PlayerItem(std::shared_ptr<const MediaAsset> asset);
    explicit PlayerItem(std::shared_ptr<const Composition> composition,
                        std::shared_ptr<const VideoComposition> videoComposition = nullptr,
                        std::shared_ptr<const AudioMix> audioMix = nullptr);
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    /// Exactly one of asset and composition is set.
    const std::shared_ptr<const MediaAsset>& asset() const { return asset_; }
    const std::shared_ptr<const Composition>& composition() const { return composition_; }
    const std::shared_ptr<const VideoComposition>& videoComposition() const { return videoComposition_; }
    const std::shared_ptr<const AudioMix>& audioMix() const { return audioMix_; }

    /// Adds `output` unless it is attached already.
    void addOutput(std::shared_ptr<VideoOutput> output);
    void removeOutput(const VideoOutput& output);
    std::vector<std::shared_ptr<VideoOutput>> outputs() const;
    bool hasOutput(const VideoOutput& output) const;
    bool hasOutputs() const;

    Status status() const;
    /// Why loading failed; empty otherwise.
    std::string errorMessage() const;
    /// The composition's duration at once; an asset's once loaded (indefinite before, and after a failure).
    Core::MediaTime duration() const;

    // Used by the player when it loads the item.
    void markReady(const Core::MediaTime& duration);
    void markFailed(const std::string& message);

private:
    std::shared_ptr<const MediaAsset> asset_;
    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    std::shared_ptr<const AudioMix> audioMix_;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<VideoOutput>> outputs_;
    Status status_ = Status::unknown;
    std::string errorMessage_;
    Core::MediaTime duration_;
};

}  // namespace Platform::Media
