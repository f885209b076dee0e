/*
 * Keeps one effect chain per track in a table and turns each edit or query into a call on that
 * chain. Nearly every method reaches its chain through chain(), which holds the mutex only for the
 * lookup and returns a shared pointer, so the work on the chain runs after the lock is released.
 * The methods that add an effect give back its id, which callers pass in later to remove, toggle
 * or adjust it.
 */
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"

namespace OrvantaAPI {

using AudioEngine::AudioEffectChain;
using AudioEngine::AudioEffectInstance;
using Platform::Core::Uuid;

std::shared_ptr<AudioEffectChain> AudioEffectsAPI::chain(const Uuid& trackID) {
    std::lock_guard guard(lock_);
    // Indexing inserts a null pointer for a track not yet in the table; the next line fills it
    // under the same lock, so two threads asking at once get the same chain.
    auto& chain = chains_[trackID];
    if (!chain) chain = std::make_shared<AudioEffectChain>();
    return chain;
}

void AudioEffectsAPI::removeChain(const Uuid& trackID) {
    std::lock_guard guard(lock_);
    // Only the table's reference goes: a chain still held elsewhere lives on, detached, and the
    // next chain() call for this track makes a new one.
    chains_.erase(trackID);
}

bool AudioEffectsAPI::hasChain(const Uuid& trackID) const {
    std::lock_guard guard(lock_);
    return chains_.contains(trackID);
}

Uuid AudioEffectsAPI::addEffect(const Uuid& trackID, const std::string& name,
                                const AudioEngine::AudioEffectType& type) {
    auto effect = std::make_shared<AudioEffectInstance>(Uuid::random(), name, type, true);
    // The id is read before the move, which leaves `effect` null.
    const Uuid id = effect->id();
    chain(trackID)->append(std::move(effect));
    return id;
}

std::optional<Uuid> AudioEffectsAPI::addBuiltInEffect(const Uuid& trackID, const std::string& descriptorID) {
    auto effect = AudioEngine::BuiltInAudioEffects::createInstance(descriptorID);
    // Leaves before chain() is called, since that call would store an empty chain for the track.
    if (!effect) return std::nullopt;
    const Uuid id = effect->id();
    chain(trackID)->append(std::move(effect));
    return id;
}

Uuid AudioEffectsAPI::applyPreset(const Uuid& trackID, const AudioEngine::AudioEffectPreset& preset) {
    auto effect = preset.makeInstance(Uuid::random());
    const Uuid id = effect->id();
    chain(trackID)->append(std::move(effect));
    return id;
}

void AudioEffectsAPI::removeEffect(const Uuid& trackID, const Uuid& effectID) {
    (void)chain(trackID)->remove(effectID);
}

void AudioEffectsAPI::moveEffect(const Uuid& trackID, std::int64_t fromIndex, std::int64_t toIndex) {
    chain(trackID)->move(fromIndex, toIndex);
}

void AudioEffectsAPI::toggleEffect(const Uuid& trackID, const Uuid& effectID) {
    chain(trackID)->toggleEnabled(effectID);
}

// Searches the chain in order and returns the first match, or null when no effect has the id.
std::shared_ptr<AudioEffectInstance> AudioEffectsAPI::findEffect(const Uuid& trackID, const Uuid& effectID) {
    for (const auto& effect : chain(trackID)->effects())
        if (effect->id() == effectID) return effect;
    return nullptr;
}

std::optional<std::string> AudioEffectsAPI::setEffectParameter(const Uuid& trackID, const Uuid& effectID,
                                                               const std::string& parameter, float value) {
    auto effect = findEffect(trackID, effectID);
    if (!effect) return std::nullopt;
    // Checked before the value is set, so a refused value leaves the effect as it was. An empty
    // result means no refusal, which also covers an effect that was not found.
    if (auto refusal = AudioEngine::BuiltInAudioEffects::rangeRefusal(effect->effectType(), parameter, value))
        return refusal;
    effect->setParameter(parameter, value);
    return std::nullopt;
}

std::optional<AudioEngine::AudioEffectParameters> AudioEffectsAPI::effectParameters(const Uuid& trackID,
                                                                                    const Uuid& effectID) {
    if (auto effect = findEffect(trackID, effectID)) return effect->parameters();
    return std::nullopt;
}

std::vector<std::shared_ptr<AudioEffectInstance>> AudioEffectsAPI::effects(const Uuid& trackID) {
    return chain(trackID)->effects();
}

std::vector<AudioEffectChain::Unit> AudioEffectsAPI::buildAudioUnits(const Uuid& trackID) {
    return chain(trackID)->buildAudioUnits();
}

void AudioEffectsAPI::clearAudioUnits(const Uuid& trackID) { chain(trackID)->clearAudioUnits(); }

}  // namespace OrvantaAPI
