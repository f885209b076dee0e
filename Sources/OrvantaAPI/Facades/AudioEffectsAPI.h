#pragma once
// AudioEffectsAPI: an audio effect chain per track, edited by the audio effect editors — effects added by
// kind, from the built-in catalogue or from a preset, removed, moved, switched on and off, their values set
// — and the chain's effect units built.
//
// These chains are the facade's own: one affects the sound once it is handed to the mixer
// (AudioAPI::setEffectChain, or `chain(for:)` passed there), whose graph rebuild then builds its units.
// Every operation taking a track id, except `removeChain` and a refused `addBuiltInEffect`, goes through
// `chain(for:)`, so even a query leaves an empty chain stored for a track that had none.
//
// Threads: a mutex guards the table of chains only; work on one chain is not serialised by the facade, so
// edit a chain from one thread at a time (the main executor in the editor).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AudioEngine/AudioEffectChain.h"
#include "AudioEngine/AudioEffectInstance.h"
#include "AudioEngine/AudioEffectPreset.h"
#include "AudioEngine/AudioEffectType.h"
#include "AudioEngine/BuiltInAudioEffects.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class AudioEffectsAPI {
public:
    AudioEffectsAPI() = default;
    AudioEffectsAPI(const AudioEffectsAPI&) = delete;
    AudioEffectsAPI& operator=(const AudioEffectsAPI&) = delete;

    /// The track's chain, made empty and stored on first use.
    std::shared_ptr<AudioEngine::AudioEffectChain> chain(const Platform::Core::Uuid& trackID);
    void removeChain(const Platform::Core::Uuid& trackID);
    /// True when a chain is stored for the track (without making one).
    bool hasChain(const Platform::Core::Uuid& trackID) const;

    /// Appends an enabled effect of `type` with its kind's default values; returns its new id.
    Platform::Core::Uuid addEffect(const Platform::Core::Uuid& trackID, const std::string& name,
                                   const AudioEngine::AudioEffectType& type);
    /// Appends the catalogue's effect; nothing (and no chain touched) for an id the catalogue lacks.
    std::optional<Platform::Core::Uuid> addBuiltInEffect(const Platform::Core::Uuid& trackID,
                                                         const std::string& descriptorID);
    /// Appends an enabled effect named after the preset: its kind's defaults overlaid with the preset's values.
    Platform::Core::Uuid applyPreset(const Platform::Core::Uuid& trackID, const AudioEngine::AudioEffectPreset& preset);
    void removeEffect(const Platform::Core::Uuid& trackID, const Platform::Core::Uuid& effectID);
    /// Positions as AudioEffectChain::move gives them; out-of-range positions change nothing.
    void moveEffect(const Platform::Core::Uuid& trackID, std::int64_t fromIndex, std::int64_t toIndex);
    void toggleEffect(const Platform::Core::Uuid& trackID, const Platform::Core::Uuid& effectID);
    /// Sets one value of the first effect with the id; nothing when there is none. A value outside the range
    /// the catalogue declares for the effect's kind changes nothing and is refused: the returned text names the
    /// parameter and its range.
    [[nodiscard]] std::optional<std::string> setEffectParameter(const Platform::Core::Uuid& trackID,
                                                                const Platform::Core::Uuid& effectID,
                                                                const std::string& parameter, float value);
    std::optional<AudioEngine::AudioEffectParameters> effectParameters(const Platform::Core::Uuid& trackID,
                                                                       const Platform::Core::Uuid& effectID);
    std::vector<std::shared_ptr<AudioEngine::AudioEffectInstance>> effects(const Platform::Core::Uuid& trackID);
    std::vector<AudioEngine::AudioEffectChain::Unit> buildAudioUnits(const Platform::Core::Uuid& trackID);
    void clearAudioUnits(const Platform::Core::Uuid& trackID);

    const std::vector<AudioEngine::AudioEffectPreset>& availablePresets() const {
        return AudioEngine::AudioEffectPreset::builtIn();
    }
    const std::vector<AudioEngine::BuiltInAudioEffectDescriptor>& builtInAudioEffects() const {
        return AudioEngine::BuiltInAudioEffects::all();
    }

private:
    std::shared_ptr<AudioEngine::AudioEffectInstance> findEffect(const Platform::Core::Uuid& trackID,
                                                                 const Platform::Core::Uuid& effectID);

    mutable std::mutex lock_;
    std::map<Platform::Core::Uuid, std::shared_ptr<AudioEngine::AudioEffectChain>> chains_;
};

}  // namespace OrvantaAPI
