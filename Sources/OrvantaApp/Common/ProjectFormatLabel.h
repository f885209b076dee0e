#pragma once
// ProjectFormatLabel: the project's picture size and frame rate ("1920×1080 · 25 fps") for the status bar,
// following the project as it changes (a new project, a load, the first clip setting the format).
// Main executor only.
#include <QLabel>

#include <memory>
#include <string>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/ScopedConnection.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class ProjectFormatLabel final : public QLabel {
    Q_OBJECT
public:
    ProjectFormatLabel(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);

    /// "25 fps", "29.97 fps", "23.976 fps": whole rates whole, others to at most three decimals.
    static std::string rateText(const CoreMediaPlus::Rational& rate);

private:
    void refresh();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    Platform::Core::ScopedConnection projectChanges_;
};

}  // namespace OrvantaApp
