#pragma once
// Preferences: where the parts of the editor read the user's preferences (the keys and defaults of
// settingsDefaults, kept in the App's settings store) and hear at once when one changes, so that a change
// in the Settings window takes effect without a restart.
//
// There is one per process: the App installs its settings store; until then (and in tests that build a
// panel alone) every preference reads as its default. The Settings window announces each write. Main
// thread only.
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

namespace OrvantaApp {

class Preferences final : public QObject {
    Q_OBJECT
public:
    static Preferences& shared();

    /// Reads from `store` from now on (null: the defaults only). The App calls this; it does not own the store.
    void install(QSettings* store);
    /// The stored value of `key`, else its default in settingsDefaults.
    QVariant value(const QString& key) const;
    bool flag(const QString& key) const { return value(key).toBool(); }
    int number(const QString& key) const { return value(key).toInt(); }
    double fraction(const QString& key) const { return value(key).toDouble(); }

    /// Writes `key` into the installed store and announces it (what the Settings window does, and tests).
    void set(const QString& key, const QVariant& value);
    /// Announces that `key` was written to the store.
    void announce(const QString& key);

Q_SIGNALS:
    void changed(const QString& key);

private:
    QSettings* store_ = nullptr;
    // Painters read some preferences for every clip they draw: values are read from the store once.
    mutable QHash<QString, QVariant> cache_;
};

}  // namespace OrvantaApp
