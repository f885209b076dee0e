#pragma once
// RemoveBackgroundParameters: the parameter names, background-mode labels and descriptor list of the
// "Remove Background" effect, shared by its catalogue row and the effect inspector.
//
// The background mode is stored as the int index of the chosen label: 0 "Blurred Original", 1 "Solid Color",
// 2 "Transparent", 3 "Image"; any other integer behaves as 0.

#include "CoreMediaPlus/ParameterDescriptor.h"

#include <array>
#include <string_view>
#include <vector>

namespace EffectsEngine::RemoveBackgroundParameters {

inline constexpr std::string_view trackSubject = "trackSubject";
inline constexpr std::string_view trackingSmoothing = "trackingSmoothing";
inline constexpr std::string_view edgeSoftness = "edgeSoftness";
inline constexpr std::string_view edgeShift = "edgeShift";
inline constexpr std::string_view backgroundMode = "backgroundMode";
inline constexpr std::string_view backgroundBlur = "backgroundBlur";
inline constexpr std::string_view backgroundColor = "backgroundColor";
inline constexpr std::string_view backgroundImagePath = "backgroundImagePath";
inline constexpr std::string_view showMatte = "showMatte";

inline constexpr std::array<std::string_view, 4> backgroundModeOptions{"Blurred Original", "Solid Color", "Transparent",
                                                                       "Image"};

/// The nine parameters in display order, built once and never changed.
const std::vector<CoreMediaPlus::ParameterDescriptor>& descriptors();

}  // namespace EffectsEngine::RemoveBackgroundParameters
