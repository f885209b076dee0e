/*
 * Ties a widget's visibility and opacity to two preference keys through one closure, run at once
 * and again when either key changes.
 */
#include "OrvantaApp/Viewer/OverlayPreferences.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

#include "OrvantaApp/Preferences.h"

namespace OrvantaApp {

void followOverlayPreferences(QWidget& overlay) {
    auto* effect = new QGraphicsOpacityEffect(&overlay);
    overlay.setGraphicsEffect(effect);
    const auto apply = [&overlay, effect] {
        const auto& preferences = Preferences::shared();
        overlay.setVisible(preferences.flag("viewerOverlayTimecode"));
        // A stored 0.1 becomes 0.3, so a shown overlay stays visible.
        effect->setOpacity(std::clamp(preferences.fraction("timelineOverlayOpacity"), 0.3, 1.0));
    };
    apply();
    // With the overlay as context, the connection ends before its captured reference can dangle.
    QObject::connect(&Preferences::shared(), &Preferences::changed, &overlay, [apply](const QString& key) {
        if (key == "viewerOverlayTimecode" || key == "timelineOverlayOpacity") apply();
    });
}

}  // namespace OrvantaApp
