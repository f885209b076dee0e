/*
 * Gives the views plain functions over the engine's facades, so they need not handle tasks or
 * command results. Simple queries and switches forward directly. Longer work is spawned as a
 * coroutine on the main executor, which awaits the facade, returns to the main executor and turns
 * the outcome into a success flag and a sentence for the caller's `Report`. `reportCommand` does
 * this for command results, `reportOutcome` for work that throws or returns a value, and
 * `runUndoStep` for history steps.
 */
#include "OrvantaApp/EngineServices.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Facades/MediaRelinkAPI.h"
#include "OrvantaAPI/Facades/NetworkAPI.h"
#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "ProjectModel/Project.h"

namespace OrvantaApp::EngineServices {

namespace {

using Engine = OrvantaAPI::OrvantaEngine;
using Platform::Core::Task;

// Rethrows the stored exception to find out its type, so `error` must not be null. `CommandError`
// is caught first so that its own `message()` supplies the text.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CommandBus::CommandError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Runs a dispatching facade call and turns its result into one report on the main executor.
Task<> reportCommand(Task<CommandBus::CommandResult> call, std::string failurePrefix, std::string successText,
                     Report report) {
    const auto result = co_await std::move(call);
    // The awaited call may finish on another thread. Returning to the main executor first lets
    // `report` touch widgets.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (result.isFailure()) {
        report(false, failurePrefix + result.error().message());
    } else {
        report(true, successText);
    }
}

// The coroutine owns a shared pointer, so the engine stays alive while the step is suspended, even
// if the window that asked for it closes.
Task<> runUndoStep(std::shared_ptr<Engine> engine, bool isUndo, Report report) {
    auto& editing = engine->editing();
    std::optional<std::string> failure;
    // Starting from "nothing to step" leaves a usable, non-failed result when the await throws, so
    // the checks below can read it in either case.
    auto result = CommandBus::HistoryStepResult::nothingToStep();
    try {
        // The task lives in a named local: g++ 12 mishandles a temporary task awaited inside a conditional.
        auto step = isUndo ? editing.undo() : editing.redo();
        result = co_await std::move(step);
    } catch (...) {  // not a refusal: an error of the machinery itself
        // C++ does not allow `co_await` inside a catch handler. The error is therefore kept as
        // text, and the switch to the main executor happens after the block.
        failure = errorText(std::current_exception());
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    const std::string verb = isUndo ? "Undo" : "Redo";
    if (result.isFailure()) failure = result.error().message();
    if (failure) {
        // Refusals and thrown errors share this branch. The empty result handled last is reported
        // as unsuccessful too, but with its own wording and without "failed".
        report(false, verb + " failed: " + *failure);
    } else if (result) {
        report(true, isUndo ? "Undone" : "Redone");
    } else {
        report(false, isUndo ? "Nothing to undo" : "Nothing to redo");
    }
}

// A description of "Add Clip" gives "Undo Add Clip"; a missing or empty one leaves the bare verb,
// without a trailing space.
std::string titled(const char* verb, const std::optional<std::string>& description) {
    return description && !description->empty() ? std::string(verb) + " " + *description : std::string(verb);
}

}  // namespace

bool canUndo(Engine& engine) { return engine.editing().canUndo(); }
bool canRedo(Engine& engine) { return engine.editing().canRedo(); }

std::string undoMenuTitle(Engine& engine) { return titled("Undo", engine.editing().undoDescription()); }
std::string redoMenuTitle(Engine& engine) { return titled("Redo", engine.editing().redoDescription()); }

// The caller holds the returned connection, and what `onChange` refers to must live as long as
// that connection does.
Platform::Core::ScopedConnection observeHistory(Engine& engine, std::function<void()> onChange) {
    return engine.undoCoordinator().changed().connect([onChange = std::move(onChange)] { onChange(); });
}

// `shared_from_this` needs an engine that is already owned by a shared pointer; for any other it
// throws `std::bad_weak_ptr`.
void undo(Engine& engine, Report report) {
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          runUndoStep(engine.shared_from_this(), true, std::move(report)));
}

void redo(Engine& engine, Report report) {
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          runUndoStep(engine.shared_from_this(), false, std::move(report)));
}

bool isModified(Engine& engine) { return engine.isModified(); }

Platform::Core::ScopedConnection observeDocument(Engine& engine, std::function<void()> onChange) {
    return engine.modifiedChanged().connect([onChange = std::move(onChange)] { onChange(); });
}

std::string projectName(Engine& engine) { return engine.project().name; }

void renameProject(Engine& engine, std::string name) {
    // An unchanged name stops here, so confirming the name field without an edit sends no rename.
    if (engine.project().name != name) engine.projectAPI().rename(std::move(name));
}

ProjectModel::Project projectSnapshot(Engine& engine) { return engine.projectSnapshot(); }

namespace {

// Offered at start, a recovery may come before the engine has registered its command handlers.
Task<> recoverWhenReady(std::weak_ptr<Engine> weak, std::filesystem::path folder, Report report) {
    for (;;) {
        // The engine is locked afresh on each pass. If this loop holds the last reference, it is
        // released at the end of the pass, and the next lock fails and ends the recovery without a
        // report.
        const auto engine = weak.lock();
        if (!engine) co_return;
        if (engine->handlersRegistered()) break;
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    }
    // Holds the engine weakly, so a pending load report does not prolong its life. The project is
    // marked as unsaved before `report` runs, so the caller already sees it as modified.
    auto done = [weak, report = std::move(report)](bool ok, const std::string& message) {
        // The recovered work is in no project file: it stays unsaved until the user saves it.
        if (const auto engine = weak.lock(); engine && ok) engine->noteUnsavedWork();
        report(ok, ok ? "Recovered the unsaved project" : message);
    };
    auto load = weak.lock()->projectAPI().load(std::move(folder));
    // The success text stays empty because `done` supplies its own; on failure the prefixed
    // message passes through it unchanged.
    co_await reportCommand(std::move(load), "Recovery failed: ", "", std::move(done));
}

}  // namespace

void recoverProject(Engine& engine, std::filesystem::path folder, Report report) {
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          recoverWhenReady(engine.weak_from_this(), std::move(folder), std::move(report)));
}

void recordStep(Engine& engine, CommandBus::AnyCommand step, Report report) {
    // Read before `step` is moved into the dispatcher, as it is needed for both the success and
    // the failure text.
    const std::string name = step->undoDescription();
    // Without a caller's report, success stays silent and only a failure reaches the user as a
    // notice.
    if (!report) {
        report = [](bool ok, const std::string& message) {
            if (!ok) UserNotices::refuse(message);
        };
    }
    Platform::Core::spawn(Platform::Core::mainExecutor(), reportCommand(engine.dispatcher().dispatch(std::move(step)),
                                                                        name + " failed: ", name, std::move(report)));
}

namespace {

Task<> runJoinedSteps(std::shared_ptr<Engine> engine, std::vector<CommandBus::AnyCommand> steps) {
    // The first step names the whole group in the history. The name is taken now because the loop
    // moves the steps away; the list must not be empty.
    const std::string name = steps.front()->undoDescription();
    auto& history = engine->undoCoordinator();
    const std::uint64_t join = history.beginJoinedStep();
    for (auto& step : steps) {
        const std::string stepName = step->undoDescription();
        // Each step is awaited before the next is dispatched, so they run in the given order. A
        // failed step is announced by its own name, and the remaining steps still run.
        const auto result = co_await engine->dispatcher().dispatch(std::move(step));
        co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        if (result.isFailure()) UserNotices::refuse(stepName + " failed: " + result.error().message());
    }
    // Closes the group with the token from `beginJoinedStep`, so the steps in between are joined
    // under one name.
    history.endJoinedStep(join, name);
}

}  // namespace

void recordJoinedSteps(Engine& engine, std::vector<CommandBus::AnyCommand> steps) {
    // `runJoinedSteps` reads the first element without a check, so an empty list has to stop here.
    if (steps.empty()) return;
    Platform::Core::spawn(Platform::Core::mainExecutor(), runJoinedSteps(engine.shared_from_this(), std::move(steps)));
}

void saveProject(Engine& engine, std::filesystem::path folder, Report report) {
    // Built in its own statement because the call below moves `folder`, and the order in which
    // function arguments are evaluated is not fixed.
    auto done = "Saved to " + folder.string();
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportCommand(engine.projectAPI().save(std::move(folder)), "Save failed: ", std::move(done),
                                        std::move(report)));
}

void openProject(Engine& engine, std::filesystem::path folder, Report report) {
    auto done = "Opened " + folder.string();
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportCommand(engine.projectAPI().load(std::move(folder)), "Open failed: ", std::move(done),
                                        std::move(report)));
}

std::vector<std::string> loadReport(Engine& engine) { return engine.loadReport(); }

void newProject(Engine& engine, Report report) {
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportCommand(engine.projectAPI().newProject("Untitled"),
                                        "New project failed: ", "New project", std::move(report)));
}

void importMedia(Engine& engine, std::vector<std::filesystem::path> files, Report report) {
    // Counted before the list is moved. One file gives "Imported 1 file", three give "Imported 3
    // files". The number is that of the files asked for, not one taken from the result.
    const auto count = files.size();
    auto done = "Imported " + std::to_string(count) + (count == 1 ? " file" : " files");
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportCommand(engine.media().importMedia(std::move(files)),
                                        "Import failed: ", std::move(done), std::move(report)));
}

namespace {

// Awaits a facade's work and turns its outcome into one report on the main executor: `judge` tells whether a
// result is a success and what to say; a thrown error is a failure named after `failurePrefix`.
template <class T>
Task<> reportOutcome(Task<T> work, std::string failurePrefix,
                     std::function<std::pair<bool, std::string>(const T&)> judge, Report report) {
    std::optional<std::string> failure;
    // Being optional, the result needs no default constructor in `T`, and it stays empty when the
    // work throws.
    std::optional<T> result;
    try {
        result.emplace(co_await std::move(work));
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) {
        report(false, failurePrefix + *failure);
        co_return;
    }
    const auto [ok, text] = judge(*result);
    // On success the judge's text is the whole message. On failure it follows the prefix, as in
    // "Relink failed: no file of that name in /media".
    report(ok, ok ? text : failurePrefix + text);
}

}  // namespace

void generateProxy(Engine& engine, std::filesystem::path source, std::function<void(int percent)> onProgress,
                   Report report) {
    const std::filesystem::path folder = OrvantaAPI::ProxyAPI::defaultOutputDirectory();
    std::error_code error;
    // A folder that already exists is not an error. A real failure is reported directly, before
    // this function returns, and no generation is started.
    std::filesystem::create_directories(folder, error);
    if (error) {
        report(false, "Proxy failed: cannot make the folder " + folder.string() + ": " + error.message());
        return;
    }
    // Heard on the generating thread; the view hears it on the main executor.
    auto progress = [onProgress = std::move(onProgress)](const MediaManager::ProxyStatus& status) {
        // The cast cuts off the fraction: 0.999 gives 99, so 100 appears only once the progress
        // reaches 1.
        const int percent = static_cast<int>(status.progress * 100.0f);
        Platform::Core::mainExecutor().post([onProgress, percent] { onProgress(percent); });
    };
    auto generation = engine.proxy().generateAndRegisterProxy(
        std::move(source), CoreMediaPlus::ProxyPreset::halfResolution, folder, {}, std::move(progress));
    // The type is written out because `reportOutcome` deduces `T` from it as well, and a bare
    // lambda would make that deduction fail.
    std::function<std::pair<bool, std::string>(const std::filesystem::path&)> judge =
        [](const std::filesystem::path& proxy) {
            return std::pair{true, "Proxy ready: " + proxy.filename().string()};
        };
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportOutcome(std::move(generation), "Proxy failed: ", std::move(judge), std::move(report)));
}

void relinkMedia(Engine& engine, const Platform::Core::Uuid& asset, std::filesystem::path folder, Report report) {
    // Finding no file is a normal empty result here, not an exception, so the judge turns it into
    // a failure. `folder` is captured by copy because the message is made after this function has
    // returned.
    std::function<std::pair<bool, std::string>(const std::optional<std::filesystem::path>&)> judge =
        [folder](const std::optional<std::filesystem::path>& found) {
            return found ? std::pair{true, "Relinked to " + found->string()}
                         : std::pair{false, "no file of that name in " + folder.string()};
        };
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          reportOutcome(engine.relinking().relinkAsset(asset, {folder}),
                                        "Relink failed: ", std::move(judge), std::move(report)));
}

void startRemoteControl(Engine& engine, const std::string& host, std::uint16_t port, int maxConnections) {
    // Fields other than the three set below keep the defaults of the configuration type.
    OrvantaAPI::NetworkServerConfiguration configuration;
    configuration.host = host;
    configuration.port = port;
    configuration.maxConnections = maxConnections;
    engine.network().start(configuration);
}

bool isSnappingEnabled(Engine& engine) { return engine.snap().isEnabled(); }
void setSnappingEnabled(Engine& engine, bool enabled) { engine.snap().setEnabled(enabled); }

void setInPoint(Engine& engine, const CoreMediaPlus::Rational& time) { engine.viewer().setInPoint(time); }
void setOutPoint(Engine& engine, const CoreMediaPlus::Rational& time) { engine.viewer().setOutPoint(time); }
void clearInPoint(Engine& engine) { engine.viewer().clearInPoint(); }
void clearOutPoint(Engine& engine) { engine.viewer().clearOutPoint(); }
void pressJ(Engine& engine) { engine.viewer().pressJ(); }
void pressK(Engine& engine) { engine.viewer().pressK(); }
void pressL(Engine& engine) { engine.viewer().pressL(); }

CoreMediaPlus::Rational projectFrameRate(Engine& engine) {
    const auto rate = engine.project().settings.frameRate;
    // Zero, negative or invalid rates fall back to 24, so callers can divide by the result. A
    // valid 30000/1001 is returned unchanged.
    return rate.isValid() && rate > CoreMediaPlus::Rational(0, 1) ? rate : CoreMediaPlus::Rational(24, 1);
}

}  // namespace OrvantaApp::EngineServices
