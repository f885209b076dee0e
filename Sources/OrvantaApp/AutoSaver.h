#pragma once
// AutoSaver: keeps the user's work while the "Auto-save projects" preference is on. Every auto-save
// interval, when the work has unsaved changes:
// - a project that has a folder is saved there, as File ▸ Save does (the save writes a snapshot on the
//   engine's worker; the file is replaced atomically);
// - a project never saved goes to the recovery folder under the user's data folder ($XDG_DATA_HOME/Orvanta/
//   Recovery): a snapshot taken on the main thread, written atomically on this saver's own worker, and the
//   work stays unsaved.
// The next start offers the recovery copy a previous run left behind (it ended without the user deciding
// about the work: killed or crashed); it is removed once the work it holds is safe or was given up: when the
// work becomes unmodified (saved, loaded, new) and when the editor ends after the user answered Don't Save.
// Declining the offer puts the copy aside in the recovery folder's "Discarded" folder (replacing the copy put
// there before) rather than deleting the only copy of that work.
// Changing the preference or the interval applies at once. Main thread only.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "OrvantaApp/AppContext.h"
#include "Platform/Core/ScopedConnection.h"

namespace Platform::Core {
class ThreadPool;
}

namespace OrvantaApp {

class AutoSaver final : public QObject {
    Q_OBJECT
public:
    /// `interval` replaces the preference's minutes (tests); none reads the preference.
    AutoSaver(AppContext& context, std::filesystem::path recoveryFolder,
              std::optional<std::chrono::milliseconds> interval = std::nullopt, QObject* parent = nullptr);
    ~AutoSaver() override;

    /// $XDG_DATA_HOME/Orvanta/Recovery (by default ~/.local/share/Orvanta/Recovery).
    static std::filesystem::path defaultRecoveryFolder();
    const std::filesystem::path& recoveryFolder() const { return recoveryFolder_; }
    bool hasRecoveryCopy() const;

    bool isActive() const { return timer_.isActive(); }
    std::chrono::milliseconds interval() const { return std::chrono::milliseconds(timer_.interval()); }
    /// Saves now what the interval would save (nothing when the work is unchanged or a save is running).
    void saveNow();

    /// When a recovery copy is there, asks whether to recover it: Recover loads it as unsaved work, Discard puts
    /// it aside in `discardedFolder()`.
    void offerRecovery(QWidget* parent);
    /// Where a declined copy is kept: "Discarded" in the recovery folder.
    std::filesystem::path discardedFolder() const { return recoveryFolder_ / "Discarded"; }
    /// Removes the recovery copy (the user decided about the work).
    void discardRecovery();

private:
    void applyPreferences();
    void putCopyAside();

    AppContext& context_;
    std::filesystem::path recoveryFolder_;
    std::optional<std::chrono::milliseconds> fixedInterval_;
    QTimer timer_;
    bool saving_ = false;
    /// While the copy is being loaded back, the load's unchanged state is no reason to remove the copy: until the
    /// user saves or the next auto-save replaces it, it is the only place the recovered work is kept.
    bool recovering_ = false;
    std::shared_ptr<Platform::Core::ThreadPool> worker_;
    Platform::Core::ScopedConnection documentConnection_;
};

}  // namespace OrvantaApp
