/*
 * Hosts the row of tab buttons and the one content widget below it, and keeps both in step with
 * the timeline's selection. A tab click arrives through setTab and a model change through the
 * bridge; both end in refresh, which finds the followed clip, renews the watched signals and then
 * either updates the content in place or replaces it. shownTab_ remembers which tab content_ was
 * built for, so the next refresh can tell whether it still fits. The engine is held weakly: once
 * it is gone, refresh returns early and the panel keeps what it last showed.
 */
#include "OrvantaApp/Inspector/InspectorView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/Inspector/ClipInspector.h"
#include "OrvantaApp/Inspector/EffectsInspector.h"
#include "OrvantaApp/Inspector/SubtitleInspector.h"
#include "OrvantaApp/LiquidGlass.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

std::string_view rawValue(InspectorTab tab) {
    switch (tab) {
    case InspectorTab::clip:
        return "Clip";
    case InspectorTab::effects:
        return "Effects";
    case InspectorTab::audio:
        return "Audio";
    case InspectorTab::subtitles:
        return "Subs";
    }
    // Reached only by a value cast from outside the enumerators. With no default case above, a
    // compiler can warn when a new tab has no text.
    return "Clip";
}

std::optional<InspectorTab> inspectorTabFrom(std::string_view raw) {
    // Searching through rawValue keeps the two directions in agreement: "Subs" gives subtitles,
    // while "Subtitles" gives none.
    for (auto tab : allInspectorTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

const char* iconName(InspectorTab tab) {
    switch (tab) {
    case InspectorTab::clip:
        return "film";
    case InspectorTab::effects:
        return "sparkles";
    case InspectorTab::audio:
        return "waveform";
    case InspectorTab::subtitles:
        return "captions.bubble";
    }
    return "film";
}

InspectorView::InspectorView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.inspector");
    setAccessibleName("Inspector");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("inspectorTabs");
    bar->setAccessibleName("Inspector tabs");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (auto tab : allInspectorTabs) {
        // Passing only data() relies on rawValue returning views of whole string literals, which
        // end in a null character.
        const auto name = QString::fromUtf8(rawValue(tab).data());
        auto* button = new QToolButton(bar);
        button->setObjectName("inspectorTab." + name);
        button->setText(name);
        button->setIcon(appIcon(iconName(tab)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCheckable(true);
        auto font = button->font();
        font.setPointSize(9);
        button->setFont(font);
        button->setAccessibleName(name + " inspector");
        button->setAccessibleDescription("Show " + name.toLower() + " properties for the selected clip");
        LiquidGlass::button(*button);
        // clicked comes from the user alone; the setChecked calls in refresh emit toggled, so they
        // don't lead back into setTab.
        connect(button, &QToolButton::clicked, this, [this, tab] { setTab(tab); });
        row->addWidget(button);
        tabs_.push_back(button);
    }
    LiquidGlass::sidebarHeader(*bar);
    stack->addWidget(bar);
    stack->addWidget(PanelWidgets::divider(this));
    area_ = new QVBoxLayout;
    area_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(area_, 1);

    // The bridge and area_ must exist before the first refresh, which registers its watches on the
    // one and puts the content into the other.
    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    refresh();
}

InspectorView::~InspectorView() = default;

// Runs refresh even when the tab is unchanged: clicking the current tab unchecks its checkable
// button, and refresh checks it again.
void InspectorView::setTab(InspectorTab tab) {
    tab_ = tab;
    refresh();
}

// Returns the id and not the clip, so refresh can compare it with the previous one to detect a
// change of clip.
std::optional<Platform::Core::Uuid> InspectorView::findFollowedClip() const {
    const auto engine = engine_.lock();
    if (!engine) return std::nullopt;
    const auto& ids = engine->timeline().selection().selectedClipIDs;
    if (ids.empty()) return std::nullopt;
    const auto& first = *ids.begin();
    if (!engine->timeline().clip(first)) return std::nullopt;
    return first;
}

void InspectorView::watchModels() {
    const auto engine = engine_.lock();
    if (!engine) return;
    // The watches are renewed from nothing on each refresh, so added subtitle tracks and a newly
    // followed clip are picked up and those no longer current are dropped.
    bridge_->unwatchAll();
    auto& timeline = engine->timeline();
    bridge_->watch(timeline.changed());
    bridge_->watch(engine->effects().stacksChanged());
    bridge_->watch(engine->transport().changed());
    for (const auto& track : timeline.subtitleTracks()) bridge_->watch(track->changed());
    if (followed_)
        if (const auto clip = timeline.clip(*followed_)) bridge_->watch(clip->changed());
    // A ripple moves the clips after its edit point without announcing each one.
    bridge_->watch(timeline.clipWritten());
}

void InspectorView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    for (auto tab : allInspectorTabs) {
        // The enum value is the index into tabs_, so allInspectorTabs must list the tabs in
        // enumerator order, the order in which the constructor created the buttons.
        auto* button = tabs_[static_cast<std::size_t>(tab)];
        button->setChecked(tab == tab_);
        button->setStyleSheet(tab == tab_ ? "background: palette(highlight); background-color: rgba(10, 132, 255, 38);"
                                          : QString());
    }
    const auto followed = findFollowedClip();
    // True on the first call, when content_ is still null. With the tab unchanged, going from one
    // clip to another or to none rebuilds; staying at none keeps the empty state.
    const bool rebuild = !content_ || shownTab_ != tab_ || followed != followed_;
    followed_ = followed;
    // Needs followed_ already updated, and comes before the early return because the tracks to
    // watch can change while the content stays.
    watchModels();
    if (!rebuild) {
        // The empty state and the audio view match none of these casts and are left as they are.
        if (auto* clip = qobject_cast<ClipInspector*>(content_)) clip->refresh();
        else if (auto* effects = qobject_cast<EffectsInspector*>(content_)) effects->refresh();
        else if (auto* subtitles = qobject_cast<SubtitleInspector*>(content_)) subtitles->refresh();
        return;
    }
    if (content_) {
        area_->removeWidget(content_);
        content_->hide();
        // Hiding takes the old content off screen at once, while the deferred deletion lets
        // handlers still running in its child widgets finish first.
        content_->deleteLater();
    }
    shownTab_ = tab_;
    if (tab_ == InspectorTab::subtitles) {
        content_ = new SubtitleInspector(engine_, this);
    } else if (!followed) {
        content_ =
            PanelWidgets::emptyState("square.dashed", "No Selection", "Select a clip to inspect its properties", this);
        content_->setObjectName("inspector.empty");
    } else if (tab_ == InspectorTab::clip) {
        // The lookup was already checked by findFollowedClip earlier in this same call.
        content_ = new ClipInspector(engine->timeline().clip(*followed), engine_, this);
    } else if (tab_ == InspectorTab::effects) {
        content_ = new EffectsInspector(*followed, engine_, this);
    } else {
        content_ = new AudioInspector(this);
    }
    area_->addWidget(content_);
}

}  // namespace OrvantaApp
