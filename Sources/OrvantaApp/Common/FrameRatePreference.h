#pragma once
// The "Default frame rate" preference (key "defaultFrameRate"): the rate a new project starts with. The
// preference stores a whole number per choice; 23 and 29 stand for the NTSC rates 24000/1001 and 30000/1001.
#include "CoreMediaPlus/Rational.h"

class QSettings;

namespace OrvantaApp::FrameRatePreference {

/// The exact rate a stored choice stands for; 24 per second for anything that is no choice.
CoreMediaPlus::Rational rateOf(int choice);
/// The rate the preference holds now (24 per second when unset).
CoreMediaPlus::Rational current(const QSettings& settings);

}  // namespace OrvantaApp::FrameRatePreference
