/*
 * Keeps the current workspace and its panel flags as two separately announced values, and converts
 * the enums to and from their names. Switching starts from the fixed row of the workspace and lays
 * the sidebar and inspector choices recorded by the toggles over it; the other flags come from the
 * row each time. Choices are kept in a map keyed by workspace, so one where nothing was toggled
 * shows its defaults.
 */
#include "OrvantaApp/WorkspaceManager.h"

namespace OrvantaApp {

namespace {

// Compares the text with rawValue of each case, so both directions share one set of names; an enum
// used here needs its own rawValue overload.
template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& cases, std::string_view text) {
    for (Enum value : cases) {
        if (rawValue(value) == text) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(WorkspaceType type) {
    switch (type) {
    case WorkspaceType::edit:
        return "Edit";
    case WorkspaceType::color:
        return "Color";
    case WorkspaceType::audio:
        return "Audio";
    case WorkspaceType::effects:
        return "Effects";
    case WorkspaceType::deliver:
        return "Deliver";
    }
    // Reached only by a value outside the enum.
    return "Edit";
}

std::optional<WorkspaceType> workspaceTypeFromRawValue(std::string_view text) {
    return fromRaw(allWorkspaceTypes, text);
}

int position(WorkspaceType type) { return static_cast<int>(type) + 1; }

std::string_view rawValue(SidebarTab tab) { return tab == SidebarTab::media ? "Media" : "Effects"; }

std::optional<SidebarTab> sidebarTabFromRawValue(std::string_view text) { return fromRaw(allSidebarTabs, text); }

std::string_view rawValue(EditingTool tool) {
    switch (tool) {
    case EditingTool::selection:
        return "Selection";
    case EditingTool::trim:
        return "Trim";
    case EditingTool::blade:
        return "Blade";
    }
    return "Selection";
}

std::optional<EditingTool> editingToolFromRawValue(std::string_view text) { return fromRaw(allEditingTools, text); }

WorkspaceConfiguration WorkspaceConfiguration::forWorkspace(WorkspaceType type) {
    WorkspaceConfiguration row;
    row.showViewer = true;
    row.showTimeline = type != WorkspaceType::deliver;
    switch (type) {
    case WorkspaceType::edit:
        row.showSidebar = true;
        break;
    case WorkspaceType::color:
        row.showScopes = true;
        row.showColorGrading = true;
        break;
    case WorkspaceType::audio:
        row.showAudioMixer = true;
        break;
    case WorkspaceType::effects:
        row.showSidebar = true;
        row.showInspector = true;
        row.showEffectsBrowser = true;
        row.sidebarTab = SidebarTab::effects;
        break;
    case WorkspaceType::deliver:
        row.showDeliverPanel = true;
        break;
    }
    return row;
}

WorkspaceManager::WorkspaceManager(QObject* parent) : QObject(parent) {}

void WorkspaceManager::switchTo(WorkspaceType type) {
    // Emits before the new row is installed, so a directly connected listener to
    // currentWorkspaceChanged that reads configuration() still gets the previous one; the new row
    // is in place when configurationChanged fires.
    setCurrentWorkspace(type);
    auto row = WorkspaceConfiguration::forWorkspace(type);
    if (const auto chosen = chosenPanels_.find(type); chosen != chosenPanels_.end()) {
        row.showSidebar = chosen->second.sidebar;
        row.showInspector = chosen->second.inspector;
    }
    setConfiguration(row);
}

void WorkspaceManager::setCurrentWorkspace(WorkspaceType type) {
    if (currentWorkspace_ == type) return;
    currentWorkspace_ = type;
    Q_EMIT currentWorkspaceChanged(type);
}

void WorkspaceManager::setConfiguration(const WorkspaceConfiguration& configuration) {
    configuration_ = configuration;
    Q_EMIT configurationChanged();
}

void WorkspaceManager::toggleSidebar() {
    auto next = configuration_;
    next.showSidebar = !next.showSidebar;
    // Both flags are recorded although only one changed. From Edit's default row this stores
    // sidebar false and inspector false, and a later switchTo(edit) brings back both.
    chosenPanels_[currentWorkspace_] = {next.showSidebar, next.showInspector};
    setConfiguration(next);
}

void WorkspaceManager::toggleInspector() {
    auto next = configuration_;
    next.showInspector = !next.showInspector;
    // From Edit's default row this stores sidebar true and inspector true, filed under the
    // workspace that is current now.
    chosenPanels_[currentWorkspace_] = {next.showSidebar, next.showInspector};
    setConfiguration(next);
}

}  // namespace OrvantaApp
