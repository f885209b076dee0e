#pragma once
// Clips and bin items for the projects the interchange tests write and read back.
#include <chrono>
#include <string>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/ClipData.h"
#include "ProjectModel/BinItemData.h"

namespace InterchangeKitTesting {

/// A clip of `asset` placed at `start`, showing [in, out) of its source at `speed`, with no effects or transform.
inline ProjectModel::ClipData clip(Platform::Core::Uuid asset, CoreMediaPlus::Rational start,
                                   CoreMediaPlus::Rational in, CoreMediaPlus::Rational out,
                                   CoreMediaPlus::Rational speed = CoreMediaPlus::Rational(1, 1)) {
    return ProjectModel::ClipData(Platform::Core::Uuid::random(), asset, start, in, out, speed, true, {}, 1, 1, {0, 0},
                                  {1, 1}, 0);
}

/// `clip`, switched off.
inline ProjectModel::ClipData disabled(ProjectModel::ClipData clip) {
    clip.isEnabled = false;
    return clip;
}

/// A bin item named `name` for the file at `path` (none: media that is not there).
inline ProjectModel::BinItemData item(Platform::Core::Uuid id, std::string name, std::string path = "") {
    return ProjectModel::BinItemData(id, std::move(name), "", std::move(path), std::chrono::system_clock::now());
}

}  // namespace InterchangeKitTesting
