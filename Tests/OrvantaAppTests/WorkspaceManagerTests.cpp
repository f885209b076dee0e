/*
 * Drives a WorkspaceManager directly, without opening a window, and reads the outcome from its
 * configuration and its change signals. A table holds the panels expected in each workspace, and
 * the later tests build on those defaults by toggling a panel, switching away and coming back.
 * Each of these tests makes its own manager, so its toggles start from the defaults. The last test
 * checks the conversion from stored names to enum values.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "AppTestSupport.h"
#include "OrvantaApp/WorkspaceManager.h"

using namespace OrvantaApp;

namespace {

// Rows are filled by position, so a flag added or moved here must be moved in every row too. The
// viewer has no column because it is expected in all workspaces.
struct Row {
    WorkspaceType type;
    bool sidebar, inspector, timeline, scopes, grading, mixer, effectsBrowser, deliver;
    SidebarTab tab;
};

const Row rows[] = {
    {WorkspaceType::edit, true, false, true, false, false, false, false, false, SidebarTab::media},
    {WorkspaceType::color, false, false, true, true, true, false, false, false, SidebarTab::media},
    {WorkspaceType::audio, false, false, true, false, false, true, false, false, SidebarTab::media},
    {WorkspaceType::effects, true, true, true, false, false, false, true, false, SidebarTab::effects},
    {WorkspaceType::deliver, false, false, false, false, false, false, false, true, SidebarTab::media},
};

}  // namespace

TEST(WorkspaceManager, SwitchInstallsEachWorkspaceRow) {
    WorkspaceManager manager;
    EXPECT_EQ(manager.currentWorkspace(), WorkspaceType::edit);
    // The first row is Edit, already current, so the loop also covers a switch that changes
    // nothing.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.type)));
        manager.switchTo(row.type);
        const auto& c = manager.configuration();
        EXPECT_EQ(manager.currentWorkspace(), row.type);
        EXPECT_EQ(c.showSidebar, row.sidebar);
        EXPECT_EQ(c.showInspector, row.inspector);
        EXPECT_TRUE(c.showViewer);
        EXPECT_EQ(c.showTimeline, row.timeline);
        EXPECT_EQ(c.showScopes, row.scopes);
        EXPECT_EQ(c.showColorGrading, row.grading);
        EXPECT_EQ(c.showAudioMixer, row.mixer);
        EXPECT_EQ(c.showEffectsBrowser, row.effectsBrowser);
        EXPECT_EQ(c.showDeliverPanel, row.deliver);
        EXPECT_EQ(c.sidebarTab, row.tab);
    }
}

TEST(WorkspaceManager, SwitchingToTheCurrentWorkspaceAnnouncesNoWorkspaceChange) {
    WorkspaceManager manager;
    // Edit starts with the inspector off, so one toggle leaves a state that reinstalling the plain
    // row would lose.
    manager.toggleInspector();
    ASSERT_TRUE(manager.configuration().showInspector);
    // The spies are created after the toggle, so they count only what switchTo emits.
    QSignalSpy workspaceChanges(&manager, &WorkspaceManager::currentWorkspaceChanged);
    QSignalSpy configurationChanges(&manager, &WorkspaceManager::configurationChanged);
    manager.switchTo(WorkspaceType::edit);
    EXPECT_EQ(workspaceChanges.count(), 0);
    // The configuration is still announced once, even though the workspace stays the same.
    EXPECT_EQ(configurationChanges.count(), 1);
    EXPECT_TRUE(manager.configuration().showInspector);
}

// The sidebar and inspector each workspace shows are the user's once toggled there; other workspaces keep
// their rows.
TEST(WorkspaceManager, EachWorkspaceKeepsTheSidebarAndInspectorTheUserToggledThere) {
    WorkspaceManager manager;
    manager.toggleInspector();  // Edit: inspector on
    manager.switchTo(WorkspaceType::effects);
    manager.toggleSidebar();  // Effects: sidebar off
    manager.switchTo(WorkspaceType::color);
    // Color has both panels off in its own row, so an inspector carried over from Edit would show
    // here.
    EXPECT_FALSE(manager.configuration().showInspector);
    EXPECT_FALSE(manager.configuration().showSidebar);
    manager.switchTo(WorkspaceType::edit);
    EXPECT_TRUE(manager.configuration().showInspector);
    EXPECT_TRUE(manager.configuration().showSidebar);
    manager.switchTo(WorkspaceType::effects);
    EXPECT_FALSE(manager.configuration().showSidebar);
    // Only the sidebar was toggled in Effects; the inspector is still on from that workspace's
    // row.
    EXPECT_TRUE(manager.configuration().showInspector);
    EXPECT_EQ(manager.configuration().sidebarTab, SidebarTab::effects);
}

TEST(WorkspaceManager, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(workspaceTypeFromRawValue("Deliver"), WorkspaceType::deliver);
    // An unknown name gives an empty result, not a default workspace.
    EXPECT_FALSE(workspaceTypeFromRawValue("edit"));
    EXPECT_FALSE(workspaceTypeFromRawValue(""));
    EXPECT_EQ(editingToolFromRawValue("Blade"), EditingTool::blade);
    EXPECT_FALSE(editingToolFromRawValue("blade"));
    EXPECT_EQ(sidebarTabFromRawValue("Effects"), SidebarTab::effects);
    // Effects is fourth in the table above, so the position counts from one.
    EXPECT_EQ(position(WorkspaceType::effects), 4);
}
