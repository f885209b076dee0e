#pragma once
// The clip record of a placement read from another editor's file. The clip covers `length` of the
// timeline from `start` whatever its speed (`sourceOut − sourceIn` is that length), and shows the source
// from `firstSourceTime` on at `speed` source seconds per timeline second.
//
// A speed of 0 (a freeze) and a negative speed (reverse) have no constant-speed form: the clip keeps the
// signed speed, so a writer can give it back, and carries a straight speed ramp that holds the frame or
// runs backward from `firstSourceTime`. Readers place reverse runs inside the source; one that would
// still pass the source's start (a malformed time map) plays the stretch after `firstSourceTime`
// backward instead.

#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/ClipData.h"

namespace InterchangeKit {

/// Nothing when a time leaves exact arithmetic or the length is not positive.
std::optional<ProjectModel::ClipData> retimedClip(const Platform::Core::Uuid& assetID,
                                                  const CoreMediaPlus::Rational& start,
                                                  const CoreMediaPlus::Rational& length,
                                                  const CoreMediaPlus::Rational& firstSourceTime,
                                                  const CoreMediaPlus::Rational& speed, bool isEnabled);

/// The source time a clip shows first: its source in, moved by where its speed ramp starts (to the
/// 1/240000 s, finer than any frame).
CoreMediaPlus::Rational firstSourceTime(const ProjectModel::ClipData& clip);

/// The source time a clip would show at its end: the first plus length × speed.
CoreMediaPlus::Rational endSourceTime(const ProjectModel::ClipData& clip);

}  // namespace InterchangeKit
