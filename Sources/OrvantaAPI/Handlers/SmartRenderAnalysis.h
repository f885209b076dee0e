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

RenderEngine::ExportFormat smartRenderTarget(Platform::Media::ExportPreset preset, const PlaybackBuildRecords& records,
                                             const Platform::Media::ExportOptions& options);

/// Media that cannot be probed counts as codec `unknown`.
std::vector<RenderEngine::SourceClipInfo> smartRenderSources(const PlaybackBuildRecords& records);

}  // namespace OrvantaAPI
