#include "EffectsEngine/TitlePictureCache.h"

#include <algorithm>

namespace EffectsEngine {

TitlePictureCache::TitlePictureCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

TitlePictureCache::Entries::iterator TitlePictureCache::find(const TitleTemplate& title, TitleSize size) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.size == size && e.title == title; });
    if (found != entries_.end()) entries_.splice(entries_.begin(), entries_, found);
    return found;
}

Platform::Imaging::Image TitlePictureCache::picture(const TitleRenderer& renderer, const TitleTemplate& title,
                                                    TitleSize size) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto kept = find(title, size); kept != entries_.end()) return kept->picture;
    }
    Platform::Imaging::Image drawn = renderer.render(title, size);
    if (!(title == title && size == size)) return drawn;  // a NaN: the key would match nothing, not even itself
    const std::lock_guard lock(mutex_);
    // Another thread may have drawn the same title meanwhile: the two pictures are alike, keep one.
    if (const auto kept = find(title, size); kept != entries_.end()) return kept->picture;
    entries_.push_front({title, size, drawn});
    if (entries_.size() > capacity_) entries_.pop_back();
    return drawn;
}

std::size_t TitlePictureCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace EffectsEngine
