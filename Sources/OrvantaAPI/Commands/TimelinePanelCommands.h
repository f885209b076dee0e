#pragma once
// The commands of the timeline panel's own gestures, which no script sends: enabling or disabling a clip, and
// the first drop on a timeline without tracks, which makes V1 and A1 and inserts the clip as one undo step.
// The panel dispatches them as objects, so the middlewares see them like any other edit and each is one step of
// the undo history; they are never read from bytes (see ReadableCommands.h). Their handlers and wiring rows are in
// TimelinePanelCommands.cpp. All are mutating.
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

struct ClipEnabledFields {
    Platform::Core::Uuid clipID;
    static constexpr auto describe() { return std::tuple{field("clipID", &ClipEnabledFields::clipID)}; }
};

/// Refused when the clip is unknown or enabled already.
using EnableClipCommand = Record<ClipEnabledFields, "timeline.enableClip", "Enable Clip", Mutating::yes>;
/// Refused when the clip is unknown or disabled already.
using DisableClipCommand = Record<ClipEnabledFields, "timeline.disableClip", "Disable Clip", Mutating::yes>;

/// An insert edit onto the first track of the source's kind (audio when `soundOnly`), making the first video
/// track and the first audio track where there are none, all in one step named "Insert Edit".
struct InsertOnFirstTracksFields {
    Platform::Core::Uuid sourceAssetID;
    CoreMediaPlus::Rational atTime;
    CoreMediaPlus::Rational sourceIn;
    CoreMediaPlus::Rational sourceOut;
    bool soundOnly = false;
    static constexpr auto describe() {
        return std::tuple{field("sourceAssetID", &InsertOnFirstTracksFields::sourceAssetID),
                          field("atTime", &InsertOnFirstTracksFields::atTime),
                          field("sourceIn", &InsertOnFirstTracksFields::sourceIn),
                          field("sourceOut", &InsertOnFirstTracksFields::sourceOut),
                          field("soundOnly", &InsertOnFirstTracksFields::soundOnly)};
    }
};

using InsertOnFirstTracksCommand =
    Record<InsertOnFirstTracksFields, "timeline.insertOnFirstTracks", "Insert Edit", Mutating::yes>;

}  // namespace OrvantaAPI
