/*
 * Serves preferences from a cache filled on first read. A write reaches the store first;
 * announce() then drops the cached value before it signals, so a listener reading the key gets the
 * new one.
 */
#include "OrvantaApp/Preferences.h"

#include <QSettings>

#include "OrvantaApp/SettingsView.h"

namespace OrvantaApp {

Preferences& Preferences::shared() {
    static Preferences preferences;
    return preferences;
}

void Preferences::install(QSettings* store) {
    store_ = store;
    // Values cached so far came from the previous store or the defaults.
    cache_.clear();
}

QVariant Preferences::value(const QString& key) const {
    if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) return *cached;
    QVariant fallback;
    for (const auto& [name, value] : settingsDefaults())
        if (name == key) fallback = value;
    const auto read = store_ ? store_->value(key, fallback) : fallback;
    cache_.insert(key, read);
    return read;
}

void Preferences::announce(const QString& key) {
    cache_.remove(key);
    Q_EMIT changed(key);
}

void Preferences::set(const QString& key, const QVariant& value) {
    if (store_) store_->setValue(key, value);
    announce(key);
}

}  // namespace OrvantaApp
