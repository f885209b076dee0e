#pragma once
// SaveProjectDialog: what Save As asks — the project's name and the location that holds project folders.
// The project is saved into the folder location/name, which the save makes. A name is usable when it is
// not empty, is not "." or "..", and holds no "/" (it names one folder); a location is usable when it is an
// absolute path once a leading "~" is read as the home folder. Main thread only.
#include <QDialog>

#include <filesystem>
#include <optional>

class QLineEdit;
class QPushButton;

namespace OrvantaApp {

class SaveProjectDialog final : public QDialog {
    Q_OBJECT
public:
    SaveProjectDialog(const std::filesystem::path& location, const QString& name, QWidget* parent = nullptr);

    /// location/name while both are usable; none otherwise.
    std::optional<std::filesystem::path> projectFolder() const;
    static bool isUsableName(const QString& name);

    /// Runs the dialog (modal): the chosen project folder, none when cancelled.
    static std::optional<std::filesystem::path> choose(QWidget* parent, const std::filesystem::path& location,
                                                       const QString& name);

private:
    void refresh();

    QLineEdit* name_ = nullptr;
    QLineEdit* location_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace OrvantaApp
