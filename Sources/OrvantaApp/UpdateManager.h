#pragma once
// UpdateManager: the thin layer over the self-updater. It holds one updater, mirrors whether an update
// check can start now (from construction on) and starts a user-initiated check. The Help menu's
// "Check for Updates..." item is enabled exactly while `canCheckForUpdates` is true.
//
// The updater shipped on Linux reports that it cannot check (updates come from the distribution's
// packages), so the item stays disabled; another updater can be given, as the tests do.
#include <QObject>

#include <functional>
#include <memory>

namespace OrvantaApp {

class Updater {
public:
    virtual ~Updater() = default;
    virtual bool canCheckForUpdates() const = 0;
    /// Calls `onChange` with each later change of `canCheckForUpdates`.
    virtual void observeCanCheck(std::function<void(bool)> onChange) = 0;
    virtual void checkForUpdates() = 0;
};

/// The Linux updater: never able to check.
class UnavailableUpdater final : public Updater {
public:
    bool canCheckForUpdates() const override { return false; }
    void observeCanCheck(std::function<void(bool)>) override {}
    void checkForUpdates() override {}
};

class UpdateManager final : public QObject {
    Q_OBJECT
public:
    explicit UpdateManager(std::unique_ptr<Updater> updater = std::make_unique<UnavailableUpdater>(),
                           QObject* parent = nullptr);

    bool canCheckForUpdates() const { return canCheck_; }
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void setCanCheck(bool value);

    std::unique_ptr<Updater> updater_;
    bool canCheck_ = false;
};

}  // namespace OrvantaApp
