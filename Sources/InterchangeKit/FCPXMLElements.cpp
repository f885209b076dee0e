/*
 * Answers whether an element name is one of a fixed table of FCPXML names, by binary search over
 * string views of literals, so a lookup allocates nothing and changes no state. The table is a
 * compile-time constant and its order is part of its contract.
 */
#include "InterchangeKit/FCPXMLElements.h"

#include <algorithm>
#include <array>

namespace InterchangeKit {

namespace {

// Sorted, for binary search.
constexpr auto knownElements = std::to_array<std::string_view>({
    "adjust-360-transform", "adjust-EQ", "adjust-blend", "adjust-cinematic", "adjust-colorConform", "adjust-conform",
    "adjust-corners", "adjust-crop", "adjust-humReduction", "adjust-loudness", "adjust-matchEQ",
    "adjust-noiseReduction", "adjust-orientation", "adjust-panner", "adjust-reorient", "adjust-rollingShutter",
    "adjust-stabilization", "adjust-stereo-3D", "adjust-transform", "adjust-voiceIsolation", "adjust-volume",
    "analysis-marker", "array", "asset", "asset-clip", "audio", "audio-channel-source", "audio-role-source",
    "audition", "bookmark", "caption", "chapter-marker", "clip", "collection-folder", "conform-rate", "crop-rect",
    "data", "dict", "effect", "event", "export-options", "fadeIn", "fadeOut", "fcpxml", "filter-audio",
    "filter-video", "filter-video-mask", "format", "gap", "hidden-clip-marker", "import-options", "key",
    "keyframe", "keyframeAnimation", "keyword", "keyword-collection", "library", "live-drawing", "locator",
    "marker", "mask-isolation", "mask-shape", "match-analysis-type", "match-clip", "match-keywords", "match-markers",
    "match-media", "match-property", "match-ratings", "match-representation", "match-roles", "match-shot",
    "match-stabilization", "match-text", "match-time", "match-timeRange", "match-usage", "mc-angle", "mc-clip",
    "mc-source", "md", "media", "media-rep", "metadata", "multicam", "mute", "note", "object-tracker", "option",
    "pan-rect", "param", "project", "rating", "ref-clip", "reserved", "resources", "role", "sequence",
    "shot-type", "smart-collection", "spine", "stabilization-type", "string", "sync-clip", "sync-source", "text",
    "text-style", "text-style-def", "timeMap", "timept", "title", "tracking-shape", "transition", "trim-rect",
    "video",
});

}  // namespace

// The match is exact and case-sensitive: "timeMap" is found, "timemap" is not, and neither is an
// empty name or a bare prefix such as "adjust-".
bool isKnownFCPXMLElement(std::string_view name) {
    // The search compares bytes, so digits come before capitals and capitals before small letters:
    // "adjust-360-transform", "adjust-EQ", "adjust-blend". A name added in dictionary order
    // instead can make the search miss it or its neighbours.
    return std::binary_search(knownElements.begin(), knownElements.end(), name);
}

}  // namespace InterchangeKit
