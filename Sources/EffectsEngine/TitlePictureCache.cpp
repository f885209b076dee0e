#include "EffectsEngine/TitlePictureCache.h"

#include <algorithm>

namespace EffectsEngine {

namespace {

// The title without its place: what a movable drawing is kept under.
TitleTemplate unplacedTitle(TitleTemplate title) {
    title.position = {};
    return title;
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

Platform::Imaging::Image TitlePictureCache::served(Entry& entry, const std::optional<TitleAnchorPixel>& at) {
    if (!entry.drawing.movableFrom) return entry.drawing.picture;
    if (entry.placedAt != at) {
        entry.placed = TitleRenderer::placed(entry.drawing, *at, entry.size);
        entry.placedAt = at;
    }
    return entry.placed;
}

Platform::Imaging::Image TitlePictureCache::picture(const TitleRenderer& renderer, const TitleTemplate& title,
                                                    TitleSize size) {
    const auto at = TitleRenderer::anchorPixel(title, size);
    const TitleTemplate unplaced = unplacedTitle(title);
    {
        const std::lock_guard lock(mutex_);
        if (const auto kept = find(title, unplaced, size, at); kept != entries_.end()) return served(*kept, at);
    }
    TitleDrawing drawing = renderer.draw(title, size);
    if (!(title == title && size == size)) return drawing.picture;  // a NaN: the key would match nothing
    const std::lock_guard lock(mutex_);
    // Another thread may have drawn the same title meanwhile: the two drawings are alike, keep one.
    if (const auto kept = find(title, unplaced, size, at); kept != entries_.end()) return served(*kept, at);
    const bool movable = drawing.movableFrom.has_value();
    bytes_ += drawing.bytes;
    entries_.push_front({movable ? unplaced : title, size, std::move(drawing), {}, std::nullopt});
    while (entries_.size() > capacity_ || (bytes_ > byteBudget_ && entries_.size() > 1)) {
        bytes_ -= entries_.back().drawing.bytes;
        entries_.pop_back();
    }
    return served(entries_.front(), at);
}

std::size_t TitlePictureCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace EffectsEngine
