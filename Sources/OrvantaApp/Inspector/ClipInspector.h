#pragma once
// The inspector's read-only Clip tab: the clip's identity (its name, its media file's name, enabled) and its
// timing (start, duration, source in and out as timecodes at the project rate, like the transport's;
// speed), re-read on every refresh so it follows moves and trims.
#include <QString>
#include <QWidget>

#include <memory>

#include "CoreMediaPlus/Rational.h"

class QLabel;
class QVBoxLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class ClipModel;
}

namespace OrvantaApp {

class ClipInspector final : public QWidget {
    Q_OBJECT
public:
    ClipInspector(std::shared_ptr<TimelineKit::ClipModel> clip, std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                  QWidget* parent = nullptr);
    void refresh();
    /// The value text of the row labelled `label` ("Name", "Start", …); empty for an unknown label.
    QString value(const QString& label) const;

private:
    QLabel* addRow(QVBoxLayout& group, const QString& label);

    std::shared_ptr<TimelineKit::ClipModel> clip_;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QLabel *name_, *file_, *enabled_, *start_, *duration_, *sourceIn_, *sourceOut_, *speed_;
};

/// The inspector's Audio tab: volume at unity ("0 dB") and pan at centre ("C") on disabled sliders — clips
/// hold no gain or pan of their own, so the tab changes nothing and does not pretend to.
class AudioInspector final : public QWidget {
    Q_OBJECT
public:
    explicit AudioInspector(QWidget* parent = nullptr);
};

}  // namespace OrvantaApp
