#pragma once
// The inspector's read-only Clip tab: the clip's identity (short id, asset, enabled) and its timing
// (start, duration, source in and out, speed), re-read on every refresh so it follows moves and trims.
#include <QString>
#include <QWidget>

#include <memory>

#include "CoreMediaPlus/Rational.h"

class QLabel;
class QVBoxLayout;

namespace TimelineKit {
class ClipModel;
}

namespace OrvantaApp {

class ClipInspector final : public QWidget {
    Q_OBJECT
public:
    ClipInspector(std::shared_ptr<TimelineKit::ClipModel> clip, QWidget* parent = nullptr);
    void refresh();
    /// "M:SS:FF" of a time, frames at 24 per second truncated (never rounded up); minutes go on past 59 and
    /// the invalid time reads 0:00:00.
    static QString formatTime(const CoreMediaPlus::Rational& time);
    /// The value text of the row labelled `label` ("ID", "Start", …); empty for an unknown label.
    QString value(const QString& label) const;

private:
    QLabel* addRow(QVBoxLayout& group, const QString& label);

    std::shared_ptr<TimelineKit::ClipModel> clip_;
    QLabel *id_, *asset_, *enabled_, *start_, *duration_, *sourceIn_, *sourceOut_, *speed_;
};

/// The inspector's Audio tab: volume at unity ("0 dB") and pan at centre ("C") on disabled sliders — clips
/// hold no gain or pan of their own, so the tab changes nothing and does not pretend to.
class AudioInspector final : public QWidget {
    Q_OBJECT
public:
    explicit AudioInspector(QWidget* parent = nullptr);
};

}  // namespace OrvantaApp
