/*
 * Combines texts with title templates, either drawing the result at once or keeping it as a
 * generator in a table keyed by id. Creation and updates all go through one storing step that
 * builds a new immutable generator and puts it under the id. An update reads the present
 * generator, carries over what is not being changed and stores the replacement.
 */
#include "OrvantaAPI/Facades/TitleAPI.h"

namespace OrvantaAPI {

using EffectsEngine::TitleGenerator;
using EffectsEngine::TitleTemplate;
using Platform::Core::Uuid;

std::vector<TitleTemplate> TitleAPI::availableTemplates() const {
    return {TitleTemplate::lowerThird(""), TitleTemplate::centerTitle(""), TitleTemplate::creditsCrawl("")};
}

Platform::Imaging::Image TitleAPI::renderTitle(const std::string& text, const TitleTemplate& title,
                                               EffectsEngine::TitleSize size) const {
    return renderer_.render(title.withText(text), size);
}

TitleAPI::Generator TitleAPI::store(const Uuid& id, TitleTemplate title,
                                    std::map<std::string, EffectsEngine::KeyframeTrack> tracks) {
    auto generator = std::make_shared<const TitleGenerator>(std::move(title), std::move(tracks));
    // Replaces an entry already under this id, which is what lets updates share this step with
    // creation; earlier holders of the old pointer are unaffected.
    generators_.insert_or_assign(id, generator);
    return generator;
}

Uuid TitleAPI::createTitle(const std::string& text, const TitleTemplate& title) {
    const Uuid id = Uuid::random();
    store(id, title.withText(text), {});
    return id;
}

TitleAPI::Generator TitleAPI::createGenerator(const std::string& text, const std::optional<TitleTemplate>& style,
                                              EffectsEngine::TitleSize) {
    return store(Uuid::random(), style ? style->withText(text) : TitleTemplate::centerTitle(text), {});
}

void TitleAPI::updateTitleText(const Uuid& generatorID, const std::string& text) {
    const auto found = generators_.find(generatorID);
    if (found == generators_.end()) return;
    const Generator old = found->second;
    store(generatorID, old->titleTemplate().withText(text), old->keyframeTracks());
}

void TitleAPI::setTitleStyle(const Uuid& generatorID, const TitleTemplate& style) {
    const auto found = generators_.find(generatorID);
    if (found == generators_.end()) return;
    // The text comes from the stored title, not from the style: a style whose own text is empty,
    // applied to a title reading Hello, still reads Hello.
    const Generator old = found->second;
    store(generatorID, style.withText(old->titleTemplate().text), old->keyframeTracks());
}

TitleAPI::Generator TitleAPI::generator(const Uuid& generatorID) const {
    const auto found = generators_.find(generatorID);
    return found == generators_.end() ? nullptr : found->second;
}

// Erasing an unknown id does nothing, and a generator that a caller still holds outlives its
// entry.
void TitleAPI::removeGenerator(const Uuid& generatorID) { generators_.erase(generatorID); }

}  // namespace OrvantaAPI
