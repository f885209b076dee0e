#pragma once
// TitleAPI: titles for the user interface — the preset templates, one-off renders of a text in a template, and
// a table of title generators (a template plus keyframe tracks that draws the title at a time) under ids
// that callers update and remove. The look and the drawing are the effects engine's; this only combines a
// text with a template and keeps the generators. Nothing here is a command: titles made here are not
// undoable and not saved with the project.
//
// A generator is never changed in place: updating a title's text or style puts a new generator under the
// same id (keeping the old one's keyframe tracks), so a caller that kept the old generator keeps the old
// title. Unknown ids are ignored (`generator` gives null). Main executor only; no lock.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EffectsEngine/TitleGenerator.h"
#include "EffectsEngine/TitleRenderer.h"
#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

namespace OrvantaAPI {

class TitleAPI {
public:
    using Generator = std::shared_ptr<const EffectsEngine::TitleGenerator>;

    TitleAPI() = default;
    TitleAPI(const TitleAPI&) = delete;
    TitleAPI& operator=(const TitleAPI&) = delete;

    /// Lower third, centre title and credits crawl, in that order, each with an empty text.
    std::vector<EffectsEngine::TitleTemplate> availableTemplates() const;

    /// `title` with its text replaced by `text`, drawn on a frame of `size` (see TitleRenderer: a picture of
    /// the frame's size, transparent where there is no title).
    Platform::Imaging::Image renderTitle(const std::string& text, const EffectsEngine::TitleTemplate& title,
                                         EffectsEngine::TitleSize size) const;

    /// Stores a generator for `title` with `text` and no keyframe tracks under a new id, and returns the id.
    Platform::Core::Uuid createTitle(const std::string& text, const EffectsEngine::TitleTemplate& title);
    /// Stores a generator for `style` with `text` (the centre title when there is no style) under a new id
    /// that is not returned, and returns the generator. `size` is not used: a generator draws at any size.
    Generator createGenerator(const std::string& text, const std::optional<EffectsEngine::TitleTemplate>& style,
                              EffectsEngine::TitleSize size);

    void updateTitleText(const Platform::Core::Uuid& generatorID, const std::string& text);
    /// The new style with the title's current text.
    void setTitleStyle(const Platform::Core::Uuid& generatorID, const EffectsEngine::TitleTemplate& style);

    Generator generator(const Platform::Core::Uuid& generatorID) const;
    void removeGenerator(const Platform::Core::Uuid& generatorID);

    /// How many generators the table holds.
    std::size_t generatorCount() const { return generators_.size(); }

private:
    Generator store(const Platform::Core::Uuid& id, EffectsEngine::TitleTemplate title,
                    std::map<std::string, EffectsEngine::KeyframeTrack> tracks);

    EffectsEngine::TitleRenderer renderer_;
    std::map<Platform::Core::Uuid, Generator> generators_;
};

}  // namespace OrvantaAPI
