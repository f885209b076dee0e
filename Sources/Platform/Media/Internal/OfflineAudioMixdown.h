#pragma once
// Internal to Platform/Media: the export's sound when no mixer is given — every audio track of the
// composition, as CompositionAudio renders it, summed.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Media/CompositionAudio.h"

namespace Platform::Media::Internal {

class OfflineAudioMixdown final : public ExportAudioMixer {
public:
    explicit OfflineAudioMixdown(std::shared_ptr<CompositionAudio> tracks);

    void render(std::span<float> destination) override;

private:
    std::shared_ptr<CompositionAudio> tracks_;
    std::int64_t nextFrame_ = 0;
    std::vector<float> scratch_;
};

}  // namespace Platform::Media::Internal
