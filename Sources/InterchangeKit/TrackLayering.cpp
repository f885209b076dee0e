/*
 * Splits tracks whose clips overlap. Each track's clips are sorted by start and dealt greedily
 * onto layers: the first layer is the track itself, the others are new tracks that freeName names.
 * The layers of one track stay together in a second list, which replaces the caller's at the end.
 */
#include "InterchangeKit/TrackLayering.h"

#include <algorithm>
#include <set>
#include <string>

namespace InterchangeKit {

using CoreMediaPlus::Rational;

namespace {

std::string freeName(CoreMediaPlus::TrackType type, std::set<std::string>& taken) {
    const std::string prefix = type == CoreMediaPlus::TrackType::audio ? "A" : "V";
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (taken.insert(name).second) return name;
    }
}

}  // namespace

void separateOverlappingClips(std::vector<ProjectModel::TrackData>& tracks) {
    std::set<std::string> taken;
    // Names of all tracks are taken before any is split; otherwise a layer added under the first
    // track could get a later track's name.
    for (const auto& track : tracks) taken.insert(track.name);
    std::vector<ProjectModel::TrackData> result;
    result.reserve(tracks.size());
    for (auto& track : tracks) {
        std::vector<ProjectModel::ClipData> clips = std::move(track.clips);
        std::stable_sort(clips.begin(), clips.end(),
                         [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
        std::vector<ProjectModel::TrackData> layers{std::move(track)};
        std::vector<Rational> ends{Rational::zero()};
        layers.front().clips.clear();
        for (auto& clip : clips) {
            // Clips 0–10, 5–8 and 8–12 go to layers 0, 1 and 1: the third starts exactly where
            // layer 1 ends, and touching is no overlap.
            const Rational end = clip.startTime + clip.duration();
            std::size_t layer = 0;
            while (layer < layers.size() && !layers[layer].clips.empty() && clip.startTime < ends[layer]) ++layer;
            if (layer == layers.size()) {
                const auto& first = layers.front();
                layers.emplace_back(Platform::Core::Uuid::random(), freeName(first.trackType, taken), first.trackType,
                                    std::vector<ProjectModel::ClipData>{}, first.isMuted, first.isLocked);
                ends.push_back(Rational::zero());
            }
            // The zero in `ends` is a placeholder, so an empty layer takes the clip's own end.
            ends[layer] = layers[layer].clips.empty() ? end : std::max(ends[layer], end);
            layers[layer].clips.push_back(std::move(clip));
        }
        for (auto& layer : layers) result.push_back(std::move(layer));
    }
    tracks = std::move(result);
}

}  // namespace InterchangeKit
