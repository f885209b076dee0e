#pragma once
// UserNotices: how a refusal that arises inside a panel (a drop not inserted, a transition or a speed change
// refused, a move onto another clip, a trim at a limit) reaches the user. `refuse` logs the text and
// announces it; every main window shows it in its status bar, where it stays until the next message. Main
// thread only.
#include <QObject>
#include <QString>

#include <string>

namespace OrvantaApp {

class UserNotices final : public QObject {
    Q_OBJECT
public:
    static UserNotices& shared();
    /// Tells the user why something they did was refused (the engine's error text when it gave one).
    static void refuse(const std::string& message);

Q_SIGNALS:
    void refused(const QString& message);
};

}  // namespace OrvantaApp
