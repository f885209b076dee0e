#pragma once
// The editing operations that the menu bar and the key handler share. Edits are dispatched as the engine's
// commands (the road a script's edits take), each one step of the undo history once it has run; a refused
// edit changes nothing. Transport moves go to the transport. Main executor only.
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::TimelineActions {

/// Deletes each selected clip, leaving gaps; the selection becomes empty.
void liftSelectedClips(OrvantaAPI::OrvantaEngine& engine);
/// Ripple-deletes each selected clip (no sync-locked tracks); the selection becomes empty.
void rippleDeleteSelectedClips(OrvantaAPI::OrvantaEngine& engine);
/// An unnamed blue standard marker at the playhead (none while the playhead has no valid time).
void addMarkerAtPlayhead(OrvantaAPI::OrvantaEngine& engine);
void navigateToNextMarker(OrvantaAPI::OrvantaEngine& engine);
void navigateToPreviousMarker(OrvantaAPI::OrvantaEngine& engine);
/// Splits the clip under the playhead on the first video track that has one there; audio is not searched.
void bladeAtPlayhead(OrvantaAPI::OrvantaEngine& engine);
/// Splits every track's clip under the playhead.
void bladeAllAtPlayhead(OrvantaAPI::OrvantaEngine& engine);
/// Inverts each selected clip's enabled flag, one undo step per clip.
void toggleClipEnabled(OrvantaAPI::OrvantaEngine& engine);
/// Inverts one clip's enabled flag ("Enable Clip" or "Disable Clip").
void toggleClipEnabled(OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& clipID);
void slipSelected(OrvantaAPI::OrvantaEngine& engine, const CoreMediaPlus::Rational& by);
void addVideoTrack(OrvantaAPI::OrvantaEngine& engine);
void addAudioTrack(OrvantaAPI::OrvantaEngine& engine);

void playPause(OrvantaAPI::OrvantaEngine& engine);
void stop(OrvantaAPI::OrvantaEngine& engine);
/// One frame at the project's frame rate.
void stepForward(OrvantaAPI::OrvantaEngine& engine);
void stepBackward(OrvantaAPI::OrvantaEngine& engine);
void goToStart(OrvantaAPI::OrvantaEngine& engine);
/// Seeks to the timeline's duration read when the seek starts.
void goToEnd(OrvantaAPI::OrvantaEngine& engine);
void toggleSnapping(OrvantaAPI::OrvantaEngine& engine);

}  // namespace OrvantaApp::TimelineActions
