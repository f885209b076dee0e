#pragma once
// The handles at the edit points of a lane: wherever one clip ends exactly where the next on the same track
// starts, a diamond the user double-clicks to add a one-second cross dissolve and drags sideways to change
// the length of the transition there; an existing transition also shows as a bar of its kind's colour,
// centred on the edit point, with the diamond at its right end. While a drag runs the bar keeps its left
// edge and follows the pointer.
#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"

#include "EffectsEngine/TransitionInstance.h"
#include "Platform/Core/Uuid.h"

class QPainter;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp::TransitionHandles {

struct Handle {
    Platform::Core::Uuid clipA;  ///< the clip ending at the edit point
    Platform::Core::Uuid clipB;  ///< the clip starting there
    std::optional<EffectsEngine::TransitionInstance> transition;
    QRectF bar;      ///< the transition's extent (empty without one)
    QRectF diamond;  ///< what a click or a drag must hit
};

/// A drag of the handle after `clipA` by `dx` points, as the view shows it.
struct Drag {
    Platform::Core::Uuid clipA;
    double dx = 0;
};

/// The edit points of a track within [0, viewWidth), in time order. `top` is the row's viewport y.
std::vector<Handle> handles(const OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& trackID, double zoom,
                            double scrollX, double viewWidth, double top, const std::optional<Drag>& drag = {});
/// The handle; `hovered` (the pointer on its diamond) brightens the diamond and writes the transition's kind
/// on its bar.
void paint(QPainter& painter, const Handle& handle, bool dragging, bool hovered = false);

/// Adds a one-second cross dissolve between the clips through the transition commands (one undo step);
/// a refusal is logged.
Platform::Core::Task<> addCrossDissolve(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clipA,
                                        Platform::Core::Uuid clipB);
/// The transition's length after a drag of `dx` points at `zoom`: on the 1/600 s grid, at least one frame at
/// `frameRate`.
CoreMediaPlus::Rational draggedDuration(const EffectsEngine::TransitionInstance& transition, double dx, double zoom,
                                        const CoreMediaPlus::Rational& frameRate);
/// Changes the transition's length in one undoable step (same id and kind); a refusal is logged.
Platform::Core::Task<> setDuration(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid transitionID,
                                   CoreMediaPlus::Rational duration);

/// "Dissolve", "Dip Black", "Wipe" …
QString kindName(const EffectsEngine::TransitionType& type);
QColor kindColor(const EffectsEngine::TransitionType& type);
/// The diamond's tooltip: "Edit point — double-click to add transition", or "Dip Black (0.50s)".
QString helpText(const std::optional<EffectsEngine::TransitionInstance>& transition);

}  // namespace OrvantaApp::TransitionHandles
