#pragma once
// The program viewer's timecode overlay follows the "Show timecode overlay" and "Overlay opacity"
// preferences, from the start and whenever they change. Main thread only.
class QWidget;

namespace OrvantaApp {

/// Shows or hides `overlay` and sets its opacity from the preferences; keeps doing so while it lives.
void followOverlayPreferences(QWidget& overlay);

}  // namespace OrvantaApp
