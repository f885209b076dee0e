#pragma once
// Lists count a clip's source by the timecode of its media (a camera file's time of day, a tape's hour),
// while the editor plays a file from 0. A file's start timecode (as its tags give it) says where on that
// count its first frame lies: a load takes it off the sources of the clips that play the file, and a writer
// adds it back, so the list's source timecodes come back as they were.

#include <map>
#include <optional>
#include <string_view>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Sequence.h"

namespace InterchangeKit {

/// The time of a file's start timecode ("01:00:00:00"; ";" before the frames counts drop-frame) at `rate`, the
/// rate its list counts sources at, else at the media's own `mediaRate`; nothing when the text is empty or
/// reads at neither.
std::optional<CoreMediaPlus::Rational> sourceTimecodeStart(std::string_view startTimecode,
                                                           const CoreMediaPlus::Rational& rate,
                                                           const std::optional<CoreMediaPlus::Rational>& mediaRate);

/// Moves the source of every clip whose asset has a start in `starts` onto the file's own time (source −
/// start), when the clip's source lies at or after that start; a source before it is the file's own already.
void countSourcesFromFileStart(ProjectModel::Sequence& sequence,
                               const std::map<Platform::Core::Uuid, CoreMediaPlus::Rational>& starts);

}  // namespace InterchangeKit
