#pragma once
// The facts the smart renderer plans an export from: one SourceClipInfo per shown clip of the export's video
// tracks (probed from its media: codec, profile, size, frame rate, pixel format, sound) and the target the
// preset writes. A clip is composited when a shown clip of another track overlaps it or a transition joins
// it; its cut points count as on key frames only when it plays its media whole from the start (the in point
// is then the first key frame and the out point the end of the last group of pictures).
#include <vector>

#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "Platform/Media/ExportPreset.h"
#include "Platform/Media/ExportSession.h"
#include "RenderEngine/SmartRenderer.h"

namespace OrvantaAPI {

/// What an export with `preset` writes, from the preset's row: its deep profile and layout when a shown video clip's
/// media is deeper than 8 bits or the pictures are composed as HDR (`highDynamicRange`), as the export session
/// decides; the records' size and frame rate; the options' sound.
RenderEngine::ExportFormat smartRenderTarget(Platform::Media::ExportPreset preset, const PlaybackBuildRecords& records,
                                             const Platform::Media::ExportOptions& options, bool highDynamicRange);

/// Media that cannot be probed counts as codec `unknown`.
std::vector<RenderEngine::SourceClipInfo> smartRenderSources(const PlaybackBuildRecords& records);

}  // namespace OrvantaAPI
