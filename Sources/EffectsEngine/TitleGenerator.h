#pragma once
// TitleGenerator: one title template with keyframe tracks for a few of its fields, drawn as it looks at a
// time.
//
// Animated fields, by track name: "positionX" and "positionY" (the anchor), "scale", "opacity", "rotation"
// (floats) and "color" (a colour). A track's value at the time replaces the field only when it is of that
// kind; tracks under other names are ignored. The template and the tracks are fixed at construction: a
// changed title is a new generator. Immutable, so it may be shared and drawn from several threads.
//
// A player or an export asks for the title frame after frame, and most frames look the same: the generator
// keeps its last few drawings (TitlePictureCache, keyed by the evaluated template and the frame's size), so a
// frame that looks like one drawn before costs no drawing, and a title that only moves or fades is placed rather than
// drawn again. A title whose "rotation" track changes value is drawn unturned once (for each size and colour it takes)
// and turned by resampling for every frame, as a layer is turned (TitleRenderer::turned): every frame of such a
// generator, whatever frames were asked for before, so playback, export and a seek give the same pictures. Copies of
// a generator share those pictures.

#include <map>
#include <memory>
#include <string>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/KeyframeTrack.h"
#include "EffectsEngine/TitlePictureCache.h"
#include "EffectsEngine/TitleRenderer.h"
#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class TitleGenerator {
public:
    TitleGenerator(TitleTemplate title, std::map<std::string, KeyframeTrack> keyframeTracks);

    const TitleTemplate& titleTemplate() const { return template_; }
    const std::map<std::string, KeyframeTrack>& keyframeTracks() const { return keyframeTracks_; }
    const TitleRenderer& renderer() const { return renderer_; }

    /// The template with its animated fields evaluated at `time`.
    TitleTemplate templateAt(const CoreMediaPlus::Rational& time) const;
    /// The title at `time` drawn on a frame of `size`: what `renderer().render(templateAt(time), size)` gives, up to
    /// the resampling of a title whose turn changes.
    Platform::Imaging::Image generateFrame(const CoreMediaPlus::Rational& time, TitleSize size) const;

private:
    TitleTemplate template_;
    TitleRenderer renderer_;
    std::map<std::string, KeyframeTrack> keyframeTracks_;
    std::shared_ptr<TitlePictureCache> pictures_;
    bool turnsEveryFrame_;  // decided by the tracks alone
};

}  // namespace EffectsEngine
