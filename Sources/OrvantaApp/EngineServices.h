#pragma once
// EngineServices: the one place where the application shell reaches the engine's facades for the
// operations that are not plain calls on the timeline model or the transport: the undo history, saving,
// importing dropped files, the remote-control server, snapping, in/out points and the J/K/L shuttle.
// Menus, keys and windows call these so that each operation has a single road into the engine.
//
// Operations that await the engine (undo, redo, save, import) are started here on the main executor and
// report their outcome through `Report`: the window shows a failure in its status bar with its text.
// Main executor only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommandBus/Command.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace ProjectModel {
struct Project;
}

namespace OrvantaApp::EngineServices {

/// Called on the main executor when a started operation ends: `ok` false carries the error text.
using Report = std::function<void(bool ok, const std::string& message)>;

// The editor's one undo history.
bool canUndo(OrvantaAPI::OrvantaEngine& engine);
bool canRedo(OrvantaAPI::OrvantaEngine& engine);
/// "Undo" followed by the step's title when there is one ("Undo Split Clip"); the same for Redo.
std::string undoMenuTitle(OrvantaAPI::OrvantaEngine& engine);
std::string redoMenuTitle(OrvantaAPI::OrvantaEngine& engine);
/// Calls `onChange` whenever what the four functions above answer may have changed.
Platform::Core::ScopedConnection observeHistory(OrvantaAPI::OrvantaEngine& engine, std::function<void()> onChange);
void undo(OrvantaAPI::OrvantaEngine& engine, Report report);
void redo(OrvantaAPI::OrvantaEngine& engine, Report report);

// The work and its project file.
/// True while the work differs from the project file it was last saved to or loaded from.
bool isModified(OrvantaAPI::OrvantaEngine& engine);
/// Calls `onChange` whenever `isModified` changes; a save, a load and a new project, which may bring a new
/// name, always change it on the way.
Platform::Core::ScopedConnection observeDocument(OrvantaAPI::OrvantaEngine& engine, std::function<void()> onChange);
std::string projectName(OrvantaAPI::OrvantaEngine& engine);
void renameProject(OrvantaAPI::OrvantaEngine& engine, std::string name);
/// The work of this moment as a save writes it (main executor; the copy may then go to any thread).
ProjectModel::Project projectSnapshot(OrvantaAPI::OrvantaEngine& engine);
/// Loads the project of `folder` as work that is in no project file yet (a recovered auto-save): it counts
/// as unsaved until it is saved.
void recoverProject(OrvantaAPI::OrvantaEngine& engine, std::filesystem::path folder, Report report);

/// Carries out `step` (a command) as one step of the undo history; a refusal is reported to `report`, or
/// without one shown in the status bar.
void recordStep(OrvantaAPI::OrvantaEngine& engine, CommandBus::AnyCommand step, Report report = {});

/// Carries out `steps` one after the other (a gesture on each selected clip) as one step of the undo history,
/// named as the first; each refusal is shown in the status bar and the others still take place.
void recordJoinedSteps(OrvantaAPI::OrvantaEngine& engine, std::vector<CommandBus::AnyCommand> steps);

/// Saves the project into `folder` ("project.json" inside it, written atomically).
void saveProject(OrvantaAPI::OrvantaEngine& engine, std::filesystem::path folder, Report report);
/// Loads the project of `folder`, which replaces the engine's work when it reads; a file holding what the editor
/// refuses is refused with the key path and the rule in the message.
void openProject(OrvantaAPI::OrvantaEngine& engine, std::filesystem::path folder, Report report);
/// What the load of the open project left out or changed and the media it did not find, one line each.
std::vector<std::string> loadReport(OrvantaAPI::OrvantaEngine& engine);
/// Starts a new, empty project named "Untitled" with the default settings.
void newProject(OrvantaAPI::OrvantaEngine& engine, Report report);
/// Imports the media files; the report names how many were imported or why none was.
void importMedia(OrvantaAPI::OrvantaEngine& engine, std::vector<std::filesystem::path> files, Report report);
/// Makes and registers the proxy of `source` in the user's proxy folder; `onProgress` hears whole percents
/// on the main executor. The report says where the proxy is or why there is none.
void generateProxy(OrvantaAPI::OrvantaEngine& engine, std::filesystem::path source,
                   std::function<void(int percent)> onProgress, Report report);
/// Searches `folder` for the offline asset's file and points the asset at it; the report says what was found.
void relinkMedia(OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& asset, std::filesystem::path folder,
                 Report report);

/// Starts the remote-control server; throws when it cannot listen.
void startRemoteControl(OrvantaAPI::OrvantaEngine& engine, const std::string& host, std::uint16_t port,
                        int maxConnections);

bool isSnappingEnabled(OrvantaAPI::OrvantaEngine& engine);
void setSnappingEnabled(OrvantaAPI::OrvantaEngine& engine, bool enabled);

void setInPoint(OrvantaAPI::OrvantaEngine& engine, const CoreMediaPlus::Rational& time);
void setOutPoint(OrvantaAPI::OrvantaEngine& engine, const CoreMediaPlus::Rational& time);
void clearInPoint(OrvantaAPI::OrvantaEngine& engine);
void clearOutPoint(OrvantaAPI::OrvantaEngine& engine);
void pressJ(OrvantaAPI::OrvantaEngine& engine);
void pressK(OrvantaAPI::OrvantaEngine& engine);
void pressL(OrvantaAPI::OrvantaEngine& engine);

/// The project's frame rate, which frame steps use.
CoreMediaPlus::Rational projectFrameRate(OrvantaAPI::OrvantaEngine& engine);

}  // namespace OrvantaApp::EngineServices
