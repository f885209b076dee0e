#pragma once
// The five workspaces of a main window, the panels each one shows, and the editing tool of the timeline.
//
// Each main window owns one WorkspaceManager (and one EditingTool); nothing here is saved between runs.
// `switchTo` installs the workspace's row of the panel table, with the sidebar and the inspector as the user
// last toggled them in that workspace: an inspector opened in Edit is there again after a visit to Color.
#include <QObject>

#include <array>
#include <map>
#include <optional>
#include <string_view>

namespace OrvantaApp {

enum class WorkspaceType { edit, color, audio, effects, deliver };
inline constexpr std::array<WorkspaceType, 5> allWorkspaceTypes{
    WorkspaceType::edit, WorkspaceType::color, WorkspaceType::audio, WorkspaceType::effects, WorkspaceType::deliver};
/// "Edit", "Color", "Audio", "Effects", "Deliver": the display name too.
std::string_view rawValue(WorkspaceType type);
/// Exactly the five raw values (case-sensitive); none for any other text.
std::optional<WorkspaceType> workspaceTypeFromRawValue(std::string_view text);
/// 1 to 5: the tab order and the digit of the Shift+digit shortcut.
int position(WorkspaceType type);

enum class SidebarTab { media, effects };
inline constexpr std::array<SidebarTab, 2> allSidebarTabs{SidebarTab::media, SidebarTab::effects};
std::string_view rawValue(SidebarTab tab);
std::optional<SidebarTab> sidebarTabFromRawValue(std::string_view text);

enum class EditingTool { selection, trim, blade };
inline constexpr std::array<EditingTool, 3> allEditingTools{EditingTool::selection, EditingTool::trim,
                                                            EditingTool::blade};
std::string_view rawValue(EditingTool tool);
std::optional<EditingTool> editingToolFromRawValue(std::string_view text);

struct WorkspaceConfiguration {
    bool showSidebar = false;
    bool showInspector = false;
    bool showViewer = false;
    bool showTimeline = false;
    bool showScopes = false;
    bool showColorGrading = false;
    bool showAudioMixer = false;
    bool showEffectsBrowser = false;
    bool showDeliverPanel = false;
    SidebarTab sidebarTab = SidebarTab::media;

    /// The fixed panel row `switchTo` installs for `type`.
    static WorkspaceConfiguration forWorkspace(WorkspaceType type);
};

class WorkspaceManager final : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceManager(QObject* parent = nullptr);

    WorkspaceType currentWorkspace() const { return currentWorkspace_; }
    const WorkspaceConfiguration& configuration() const { return configuration_; }

    /// Makes `type` current (announced only when it changes) and installs its row (always announced).
    void switchTo(WorkspaceType type);
    /// Writes the workspace alone, leaving the configuration as it is.
    void setCurrentWorkspace(WorkspaceType type);
    /// Replaces the configuration.
    void setConfiguration(const WorkspaceConfiguration& configuration);
    /// Invert one flag of the current workspace's configuration, which it keeps from then on.
    void toggleSidebar();
    void toggleInspector();

Q_SIGNALS:
    void currentWorkspaceChanged(OrvantaApp::WorkspaceType workspace);
    void configurationChanged();

private:
    WorkspaceType currentWorkspace_ = WorkspaceType::edit;
    WorkspaceConfiguration configuration_ = WorkspaceConfiguration::forWorkspace(WorkspaceType::edit);
    /// Per workspace, the sidebar and inspector as the user toggled them there.
    struct ChosenPanels {
        bool sidebar;
        bool inspector;
    };
    std::map<WorkspaceType, ChosenPanels> chosenPanels_;
};

}  // namespace OrvantaApp
