/*
 * Stores each panel's flag before emitting `changed`, so listeners read the new state.
 */
#include "OrvantaApp/DetachedPanels.h"

namespace OrvantaApp {

void DetachedPanels::setDetached(Panel panel, bool detached) {
    auto& current = detached_[static_cast<std::size_t>(panel)];
    if (current == detached) return;
    current = detached;
    Q_EMIT changed();
}

}  // namespace OrvantaApp
