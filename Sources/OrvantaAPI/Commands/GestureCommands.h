#pragma once
// The commands that record one gesture of the colour page or the mixer page as one step of the undo
// history, each named after what the user did ("Adjust Gain Wheel", "Change Volume").
//
// A drag shows its effect live while it lasts (the page writes the grade or the track's settings directly,
// so that the picture and the sound follow the hand); when it ends the page dispatches one of these with the
// state the gesture ended in and, in the `previous…` fields, the state before it. The handler stores the end
// state and returns the command that restores the state before: one undo reverses the whole gesture and one
// redo repeats its end. Without the `previous…` fields the inverse restores the state the handler found.
// All are mutating; optional fields are left out of the JSON object when empty. Their handlers and wiring
// rows are in GestureCommands.cpp.
#include <optional>
#include <string>

#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

// MARK: Colour grades

struct SetColorGradeFields {
    Platform::Core::Uuid clipID;
    /// The clip's whole grade in its stored form (see ColorGradeCoding); empty for no grade at all.
    std::string grade;
    /// The grade before the gesture, in the same form.
    std::optional<std::string> previousGrade = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SetColorGradeFields::clipID), field("grade", &SetColorGradeFields::grade),
                          field("previousGrade", &SetColorGradeFields::previousGrade)};
    }
};

using AdjustLiftWheelCommand =
    Record<SetColorGradeFields, "colorGrading.adjustLiftWheel", "Adjust Lift Wheel", Mutating::yes>;
using AdjustGammaWheelCommand =
    Record<SetColorGradeFields, "colorGrading.adjustGammaWheel", "Adjust Gamma Wheel", Mutating::yes>;
using AdjustGainWheelCommand =
    Record<SetColorGradeFields, "colorGrading.adjustGainWheel", "Adjust Gain Wheel", Mutating::yes>;
using ResetColorWheelsCommand =
    Record<SetColorGradeFields, "colorGrading.resetWheels", "Reset Color Wheels", Mutating::yes>;

// MARK: Track mix

/// The mixer settings of one timeline audio track.
struct SetTrackMixFields {
    Platform::Core::Uuid trackID;
    double volume = 1.0;
    double pan = 0.0;
    bool isMuted = false;
    bool isSolo = false;
    std::optional<double> previousVolume = std::nullopt;
    std::optional<double> previousPan = std::nullopt;
    std::optional<bool> previousMuted = std::nullopt;
    std::optional<bool> previousSolo = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("trackID", &SetTrackMixFields::trackID),
                          field("volume", &SetTrackMixFields::volume),
                          field("pan", &SetTrackMixFields::pan),
                          field("isMuted", &SetTrackMixFields::isMuted),
                          field("isSolo", &SetTrackMixFields::isSolo),
                          field("previousVolume", &SetTrackMixFields::previousVolume),
                          field("previousPan", &SetTrackMixFields::previousPan),
                          field("previousMuted", &SetTrackMixFields::previousMuted),
                          field("previousSolo", &SetTrackMixFields::previousSolo)};
    }
};

using ChangeVolumeCommand = Record<SetTrackMixFields, "audio.changeVolume", "Change Volume", Mutating::yes>;
using ChangePanCommand = Record<SetTrackMixFields, "audio.changePan", "Change Pan", Mutating::yes>;
using ToggleMuteCommand = Record<SetTrackMixFields, "audio.toggleMute", "Toggle Mute", Mutating::yes>;
using ToggleSoloCommand = Record<SetTrackMixFields, "audio.toggleSolo", "Toggle Solo", Mutating::yes>;

}  // namespace OrvantaAPI
