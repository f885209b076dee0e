#pragma once
// TitlePictureCache: the last few title pictures drawn, so that a title which does not change from one frame
// to the next is drawn once rather than laid out, stroked, blurred and rasterised again for every frame.
//
// A picture is kept under everything that decides its pixels: the whole template (text, font, size, colours,
// background, placement, alignment, scale, rotation, opacity, shadow, outline — a field added to the template
// joins the key by itself) and the frame's size. Keys match when they compare equal; numbers that compare equal
// draw the same picture (0 and −0 included); a key holding a NaN matches nothing, so such a title (a transparent
// picture) is drawn each time and not kept. Pictures are immutable and shared, so a kept picture is handed out
// without a copy.
//
// Bounded: at most `capacity` pictures, the least recently used one going first. Thread-safe: drawing happens
// outside the lock, so callers on several threads do not wait for each other's drawing.

#include <cstddef>
#include <list>
#include <mutex>

#include "EffectsEngine/TitleRenderer.h"
#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class TitlePictureCache {
public:
    static constexpr std::size_t defaultCapacity = 4;

    /// A capacity of 0 is taken as 1.
    explicit TitlePictureCache(std::size_t capacity = defaultCapacity);

    /// What `renderer.render(title, size)` gives: the kept picture when the same title was drawn at the same
    /// size before, otherwise a new drawing, which is then kept.
    Platform::Imaging::Image picture(const TitleRenderer& renderer, const TitleTemplate& title, TitleSize size);

    /// How many pictures are kept.
    std::size_t size() const;

private:
    struct Entry {
        TitleTemplate title;
        TitleSize size;
        Platform::Imaging::Image picture;
    };
    using Entries = std::list<Entry>;

    /// The entry under the key, moved to the front; end() when there is none. Call with the lock held.
    Entries::iterator find(const TitleTemplate& title, TitleSize size);

    mutable std::mutex mutex_;
    std::size_t capacity_;
    Entries entries_;  // most recently used first
};

}  // namespace EffectsEngine
