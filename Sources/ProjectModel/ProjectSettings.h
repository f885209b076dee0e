#pragma once
// ProjectSettings: the format a project is edited in: video frame format, audio format and frame rate. Equal
// settings hash equally (video parameters, sample rate, channel count, bit depth, frame-rate numerator and
// denominator, in that order).
//
// JSON: {"videoParams": {...}, "audioParams": {...}, "frameRate": [n, d]}.

#include "CoreMediaPlus/AudioParams.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "Platform/Core/Json.h"

#include <cstddef>
#include <functional>

namespace ProjectModel {

struct ProjectSettings {
    ProjectSettings(CoreMediaPlus::VideoParams videoParams, CoreMediaPlus::AudioParams audioParams,
                    CoreMediaPlus::Rational frameRate)
        : videoParams(videoParams), audioParams(audioParams), frameRate(frameRate) {}

    /// 1920×1080 bgra8Unorm rec709, 48 kHz stereo 32-bit, 24 fps. Built once, on first use.
    static const ProjectSettings& defaultHD();
    /// 3840×2160, otherwise as `defaultHD`. Built once, on first use.
    static const ProjectSettings& default4K();

    CoreMediaPlus::VideoParams videoParams;
    CoreMediaPlus::AudioParams audioParams;
    CoreMediaPlus::Rational frameRate;  ///< frames per second

    friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static ProjectSettings fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel

template <>
struct std::hash<ProjectModel::ProjectSettings> {
    std::size_t operator()(const ProjectModel::ProjectSettings& value) const;
};
