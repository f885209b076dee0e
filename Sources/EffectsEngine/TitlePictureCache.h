#pragma once
// TitlePictureCache: the last few titles drawn, so that a title which does not change from one frame to the next
// is drawn once rather than laid out, stroked, blurred and rasterised again for every frame, and a title that only
// moves or fades is drawn once for each quarter-pixel phase of its anchor and then placed by whole pixels at its
// opacity.
//
// A drawing is kept under everything that decides its pixels: the whole template but its opacity (text, font, size,
// colours, background, alignment, scale, rotation, shadow, outline — a field added to the template joins the key
// by itself) and the frame's size. A movable drawing (TitleDrawing::movableFrom) matches any position whose
// anchor has the same quarter-pixel phase; any other matches only its own position. Keys match when they compare
// equal; numbers that compare equal draw the same picture (0 and −0 included); a key holding a NaN matches
// nothing, so such a title (a transparent picture) is drawn each time and not kept. Pictures are immutable and
// shared, so a kept picture is handed out without a copy, and a title asked for at the place it was last put at
// is the same picture again.
//
// A title whose turn changes every frame is asked for with `turnedPicture`: its parts are drawn once unturned for the
// title but its rotation, position and opacity (the last such drawing is kept beside the others) and turned by
// resampling for each frame.
//
// Bounded: at most `capacity` drawings, and at most `byteBudget` bytes of pixels for the drawings and the outline and
// shadow kept for the title drawn last (TitleOutlineKeeper, about twice one drawing's memory) together: the least
// recently used drawing goes first, then the kept outline; the newest drawing is kept whatever its size. Thread-safe:
// drawing happens outside the lock, so callers on several threads do not wait for each other's drawing.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "EffectsEngine/TitleRenderer.h"
#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

class TitlePictureCache {
public:
    /// Enough for every phase of a title moving in both directions (4 × 4).
    static constexpr std::size_t defaultCapacity = 16;
    /// Four 1080p frames' worth: every phase of a frame-high roll, and the memory each title may hold bounded.
    static constexpr std::size_t defaultByteBudget = std::size_t{32} << 20;

    /// A capacity of 0 is taken as 1.
    explicit TitlePictureCache(std::size_t capacity = defaultCapacity, std::size_t byteBudget = defaultByteBudget);

    /// What `renderer.render(title, size)` gives: drawn from a kept drawing when there is one for the title,
    /// otherwise a new drawing, which is then kept.
    Platform::Imaging::Image picture(const TitleRenderer& renderer, const TitleTemplate& title, TitleSize size);

    /// What `TitleRenderer::turned(*renderer.drawUnturned(…), title, size)` gives, the unturned drawing kept for the
    /// next frame; `renderer.render(title, size)` for a title too large to keep unturned.
    Platform::Imaging::Image turnedPicture(const TitleRenderer& renderer, const TitleTemplate& title, TitleSize size);

    /// How many drawings are kept.
    std::size_t size() const;
    /// The memory the kept drawings and outline take.
    std::size_t bytes() const;

private:
    struct Entry {
        TitleTemplate title;  // at full opacity; without its position for a movable drawing
        TitleSize size;
        TitleDrawing drawing;
        Platform::Imaging::Image placed;  // the drawing where and as it was put last
        TitleAnchorPixel placedAt;
        std::optional<double> placedOpacity;  // none until placed
    };
    using Entries = std::list<Entry>;

    /// The entry for the title, moved to the front; end() when there is none. Call with the lock held.
    Entries::iterator find(const TitleTemplate& title, const TitleTemplate& unplaced, TitleSize size,
                           const std::optional<TitleAnchorPixel>& at);
    /// The entry's picture at the place `at` and `opacity`. Call with the lock held.
    static Platform::Imaging::Image served(Entry& entry, const std::optional<TitleAnchorPixel>& at, double opacity);

    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::size_t byteBudget_;
    std::size_t bytes_ = 0;
    Entries entries_;              // most recently used first
    TitleOutlineKeeper outlines_;  // a title whose text colour changes is not stroked and blurred again
    // The turning title drawn unturned last: the title without its rotation, position and opacity, and the frame's
    // size.
    struct Unturned {
        TitleTemplate title;
        TitleSize size;
        std::shared_ptr<const UnturnedTitle> drawing;  // null: too large, drawn turned
    };
    std::optional<Unturned> unturned_;
};

}  // namespace EffectsEngine
