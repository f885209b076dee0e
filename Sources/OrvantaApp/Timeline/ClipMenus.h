#pragma once
// The timeline's two context menus. Each item acts on the clip (or the lane's track) it was opened for,
// through the engine's commands like a script's edit — one step of the undo history per edit; a refusal is
// shown in the status bar.
//
// Clip menu: Cut and Copy (both only select the clip; nothing goes to a clipboard), Delete (leaves a
// gap), Ripple Delete (closes it), Split at Playhead (enabled only strictly inside the clip, where it
// would cut), Disable Clip / Enable Clip (undoable), and Speed with 0.25x to 4.00x.
// Lane menu: Paste (shown disabled: there is nothing to paste), Add Marker at Playhead (refused at an
// invalid time), Select All on Track.
#include <memory>

#include "Platform/Core/Uuid.h"

class QMenu;
class QWidget;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class GuiTaskScope;

namespace ClipMenus {

std::unique_ptr<QMenu> clipMenu(OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& clipID,
                                const GuiTaskScope& tasks, QWidget* parent);
std::unique_ptr<QMenu> laneMenu(OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& trackID,
                                QWidget* parent);

}  // namespace ClipMenus
}  // namespace OrvantaApp
