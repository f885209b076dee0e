#pragma once
// The small closed vocabularies shared across the editor. `BlendMode` here is the timeline's (stored in clips
// and projects); Platform::Imaging::BlendMode is the imaging filters' twin, mapped case for case where a layer is
// composed. All but `LogLevel` are named enumerations
// (see NamedEnum.h): their text and JSON form is the case name, spelled exactly.

#include "CoreMediaPlus/NamedEnum.h"

namespace CoreMediaPlus {

/// The kind of a timeline track.
enum class TrackType { video, audio, subtitle };
template <>
struct EnumCases<TrackType> {
    static constexpr std::string_view typeName = "TrackType";
    static constexpr auto names = std::to_array<std::string_view>({"video", "audio", "subtitle"});
};

/// The edge of a clip that a trim moves.
enum class TrimEdge { leading, trailing };
template <>
struct EnumCases<TrimEdge> {
    static constexpr std::string_view typeName = "TrimEdge";
    static constexpr auto names = std::to_array<std::string_view>({"leading", "trailing"});
};

/// How a render layer is composited over the layers below it (the imaging layer's twin: Platform::Imaging::BlendMode).
enum class BlendMode { normal, add, multiply, screen, overlay, softLight, hardLight, difference };
template <>
struct EnumCases<BlendMode> {
    static constexpr std::string_view typeName = "BlendMode";
    static constexpr auto names = std::to_array<std::string_view>(
        {"normal", "add", "multiply", "screen", "overlay", "softLight", "hardLight", "difference"});
};

/// The state of an imported media asset.
enum class AssetStatus { importing, ready, offline, error };
template <>
struct EnumCases<AssetStatus> {
    static constexpr std::string_view typeName = "AssetStatus";
    static constexpr auto names = std::to_array<std::string_view>({"importing", "ready", "offline", "error"});
};

/// The kind of proxy media made for an asset.
enum class ProxyPreset { halfResolution, quarterResolution, proresProxy };
template <>
struct EnumCases<ProxyPreset> {
    static constexpr std::string_view typeName = "ProxyPreset";
    static constexpr auto names =
        std::to_array<std::string_view>({"halfResolution", "quarterResolution", "proresProxy"});
};

/// Log severity handed to plug-in log handlers. Deliberately not a named enumeration: it has no text or
/// JSON form, only equality and hashing by case.
enum class LogLevel { debug, info, warning, error };

}  // namespace CoreMediaPlus
