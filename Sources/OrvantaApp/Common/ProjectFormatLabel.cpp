/*
 * Shows the project's picture size and frame rate and rewrites the text on each change signal from
 * the engine. The label holds the engine only weakly, so it does not prolong the engine's life,
 * and once the engine is gone the last text stays.
 */
#include "OrvantaApp/Common/ProjectFormatLabel.h"

#include <cstdio>

#include "OrvantaAPI/OrvantaEngine.h"
#include "ProjectModel/Project.h"

namespace OrvantaApp {

ProjectFormatLabel::ProjectFormatLabel(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QLabel(parent), engine_(engine) {
    setObjectName("projectFormat");
    setAccessibleName("Project format");
    setAccessibleDescription("The project's picture size and frame rate");
    if (engine) projectChanges_ = engine->changed().connect([this](auto) { refresh(); });
    refresh();
}

// Invalid, zero and negative rates give a dash. Otherwise 30000/1001 prints as "29.970" and is
// trimmed to "29.97".
std::string ProjectFormatLabel::rateText(const CoreMediaPlus::Rational& rate) {
    if (!rate.isValid() || rate <= CoreMediaPlus::Rational::zero()) return "– fps";
    if (rate.denominator() == 1) return std::to_string(rate.numerator()) + " fps";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rate.seconds());
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    // Trimming zeros stops at the decimal point, so the zeros of a whole part such as 30 survive;
    // a point left bare goes too.
    if (shown.back() == '.') shown.pop_back();
    return shown + " fps";
}

void ProjectFormatLabel::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& settings = engine->project().settings;
    setText(QString::fromStdString(std::to_string(settings.videoParams.width) + "\u00d7" +
                                   std::to_string(settings.videoParams.height) + " \u00b7 " +
                                   rateText(settings.frameRate)));
}

}  // namespace OrvantaApp
