#include "EffectsEngine/TitlePictureCache.h"

#include <algorithm>

namespace EffectsEngine {

namespace {

// The title as drawn: at full opacity, which is applied as the drawing is placed.
TitleTemplate drawnTitle(TitleTemplate title) {
    title.opacity = 1;
    return title;
}

// Without its place as well: what a movable drawing is kept under.
TitleTemplate unplacedTitle(TitleTemplate title) {
    title.position = {};
    return title;
}

// Without its turn as well: what a title's unturned drawing is kept under.
TitleTemplate unturnedTitle(TitleTemplate title) {
    title.rotation = 0;
    return unplacedTitle(drawnTitle(std::move(title)));
}

bool samePhase(const TitleAnchorPixel& a, const TitleAnchorPixel& b) {
    return a.quarterX == b.quarterX && a.quarterY == b.quarterY;
}

}  // namespace

TitlePictureCache::TitlePictureCache(std::size_t capacity, std::size_t byteBudget)
    : capacity_(std::max<std::size_t>(capacity, 1)), byteBudget_(byteBudget) {}

TitlePictureCache::Entries::iterator TitlePictureCache::find(const TitleTemplate& title, const TitleTemplate& unplaced,
                                                             TitleSize size,
                                                             const std::optional<TitleAnchorPixel>& at) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        if (!(e.size == size)) return false;
        if (!e.drawing.movableFrom) return e.title == title;
        return at && samePhase(*at, *e.drawing.movableFrom) && e.title == unplaced;
    });
    if (found != entries_.end()) entries_.splice(entries_.begin(), entries_, found);
    return found;
}

Platform::Imaging::Image TitlePictureCache::served(Entry& entry, const std::optional<TitleAnchorPixel>& at,
                                                   double opacity) {
    const TitleAnchorPixel place = entry.drawing.movableFrom ? *at : TitleAnchorPixel{};
    if (!(entry.placedAt == place && entry.placedOpacity == opacity)) {
        entry.placed = TitleRenderer::placed(entry.drawing, place, opacity, entry.size);
        entry.placedAt = place;
        entry.placedOpacity = opacity;
    }
    return entry.placed;
}

Platform::Imaging::Image TitlePictureCache::picture(const TitleRenderer& renderer, const TitleTemplate& title,
                                                    TitleSize size) {
    if (!(title == title && size == size))  // a NaN: the key would match nothing
        return renderer.render(title, size);
    const auto at = TitleRenderer::anchorPixel(title, size);
    const TitleTemplate drawn = drawnTitle(title);
    const TitleTemplate unplaced = unplacedTitle(drawn);
    {
        const std::lock_guard lock(mutex_);
        if (const auto kept = find(drawn, unplaced, size, at); kept != entries_.end())
            return served(*kept, at, title.opacity);
    }
    TitleDrawing drawing = renderer.draw(drawn, size, &outlines_);
    const std::lock_guard lock(mutex_);
    // Another thread may have drawn the same title meanwhile: the two drawings are alike, keep one.
    if (const auto kept = find(drawn, unplaced, size, at); kept != entries_.end())
        return served(*kept, at, title.opacity);
    const bool movable = drawing.movableFrom.has_value();
    bytes_ += drawing.bytes;
    entries_.push_front({movable ? unplaced : drawn, size, std::move(drawing), {}, {}, std::nullopt});
    // The kept outline counts in the budget: older drawings go first, then the outline if it still does not fit.
    while (entries_.size() > capacity_ || (bytes_ + outlines_.bytes() > byteBudget_ && entries_.size() > 1)) {
        bytes_ -= entries_.back().drawing.bytes;
        entries_.pop_back();
    }
    outlines_.limit(byteBudget_ > bytes_ ? byteBudget_ - bytes_ : 0);
    return served(entries_.front(), at, title.opacity);
}

Platform::Imaging::Image TitlePictureCache::turnedPicture(const TitleRenderer& renderer, const TitleTemplate& title,
                                                          TitleSize size) {
    const TitleTemplate key = unturnedTitle(title);
    std::shared_ptr<const UnturnedTitle> drawing;
    bool kept = false;
    const bool keyable = key == key && size == size;  // a NaN would match nothing
    if (keyable) {
        const std::lock_guard lock(mutex_);
        kept = unturned_ && unturned_->title == key && unturned_->size == size;
        if (kept) drawing = unturned_->drawing;
    }
    if (!kept) {
        drawing = renderer.drawUnturned(key, size);
        if (keyable) {
            const std::lock_guard lock(mutex_);
            unturned_ = Unturned{key, size, drawing};
        }
    }
    if (!drawing) return picture(renderer, title, size);
    return TitleRenderer::turned(*drawing, title, size);
}

std::size_t TitlePictureCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t TitlePictureCache::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_ + outlines_.bytes() + (unturned_ && unturned_->drawing ? unturned_->drawing->bytes() : 0);
}

}  // namespace EffectsEngine
