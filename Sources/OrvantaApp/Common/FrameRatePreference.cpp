/*
 * Reads the stored choice and turns it into an exact fraction through a fixed table.
 */
#include "OrvantaApp/Common/FrameRatePreference.h"

#include <QSettings>

namespace OrvantaApp::FrameRatePreference {

using CoreMediaPlus::Rational;

Rational rateOf(int choice) {
    switch (choice) {
    case 23:
        return Rational(24000, 1001);
    case 25:
        return Rational(25, 1);
    case 29:
        return Rational(30000, 1001);
    case 30:
        return Rational(30, 1);
    case 60:
        return Rational(60, 1);
    default:
        return Rational(24, 1);
    }
}

// Text that is no number becomes 0 in toInt and so takes the default branch.
Rational current(const QSettings& settings) { return rateOf(settings.value("defaultFrameRate", 24).toInt()); }

}  // namespace OrvantaApp::FrameRatePreference
