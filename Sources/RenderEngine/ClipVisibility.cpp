#include "RenderEngine/ClipVisibility.h"

#include <algorithm>
#include <numeric>

namespace RenderEngine {

using CoreMediaPlus::Rational;
using ClipBuildData = CompositionBuilder::ClipBuildData;

std::vector<std::vector<TimelineSpan>> shownSpans(const std::vector<const ClipBuildData*>& clips) {
    std::vector<std::vector<TimelineSpan>> shown(clips.size());
    const auto hasLength = [](const ClipBuildData& clip) {
        return clip.startTime.isValid() && clip.endTime().isValid() && clip.startTime < clip.endTime();
    };
    // Bottom to top: by start, then by id; each clip is covered only by those after it in this order.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (hasLength(*clips[i])) order.push_back(i);
    const auto below = [&](std::size_t a, std::size_t b) {
        if (clips[a]->startTime != clips[b]->startTime) return clips[a]->startTime < clips[b]->startTime;
        return clips[a]->clipID < clips[b]->clipID;
    };
    // A track's records come in this order already: one pass instead of a sort of every clip.
    if (!std::is_sorted(order.begin(), order.end(), below)) std::sort(order.begin(), order.end(), below);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const ClipBuildData& clip = *clips[order[k]];
        std::vector<TimelineSpan>& spans = shown[order[k]];
        Rational from = clip.startTime;
        const Rational end = clip.endTime();
        // Later clips start at or after this one; only those starting before its end cover part of it.
        for (std::size_t j = k + 1; j < order.size() && from < end; ++j) {
            const ClipBuildData& above = *clips[order[j]];
            if (!(above.startTime < end)) break;
            if (from < above.startTime) spans.push_back({from, above.startTime});
            from = std::max(from, above.endTime());
        }
        if (from < end) spans.push_back({from, end});
    }
    return shown;
}

}  // namespace RenderEngine
