/*
 * Builds two inspector tabs as labelled rows in a scrolling column. The clip tab creates its rows
 * once in the constructor and afterwards only rewrites their text: addRow hands back each value
 * label, refresh fills them from the clip and the engine, and value reads them back through the
 * rows' object names. The audio tab is laid out once from a fixed table and has nothing to
 * re-read. Nothing here listens for model changes, so whoever holds the clip tab calls refresh
 * after an edit.
 */
#include "OrvantaApp/Inspector/ClipInspector.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/ClipModel.h"

namespace OrvantaApp {

// The label pointers have no initial value, so every addRow must run before the closing refresh
// writes through them. A new row needs both an addRow here and a set there.
ClipInspector::ClipInspector(std::shared_ptr<TimelineKit::ClipModel> clip,
                             std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), clip_(std::move(clip)), engine_(std::move(engine)) {
    setObjectName("inspector.clip");
    auto* stack = PanelWidgets::scrollingStack(*this, 16);
    QVBoxLayout* info = nullptr;
    stack->addWidget(PanelWidgets::group("Clip Info", this, &info));
    name_ = addRow(*info, "Name");
    file_ = addRow(*info, "File");
    enabled_ = addRow(*info, "Enabled");
    QVBoxLayout* timing = nullptr;
    stack->addWidget(PanelWidgets::group("Timing", this, &timing));
    start_ = addRow(*timing, "Start");
    duration_ = addRow(*timing, "Duration");
    sourceIn_ = addRow(*timing, "Source In");
    sourceOut_ = addRow(*timing, "Source Out");
    speed_ = addRow(*timing, "Speed");
    stack->addStretch(1);
    refresh();
}

// The object names given here are a contract: refresh cuts the label back out of "row." + label,
// and value looks up the row and then its "value" child.
QLabel* ClipInspector::addRow(QVBoxLayout& group, const QString& label) {
    auto* row = new QWidget(this);
    row->setObjectName("row." + label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = PanelWidgets::caption(label, row, true);
    name->setFixedWidth(70);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name);
    auto* value = PanelWidgets::caption(QString(), row, false, true);
    value->setObjectName("value");
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value, 1);
    group.addWidget(row);
    return value;
}

void ClipInspector::refresh() {
    const auto set = [](QLabel* value, const QString& text) {
        value->setText(text);
        // Drops the four characters of "row.", so "row.Speed" gives "Speed" and a clip at speed
        // 1.5 is announced as "Speed: 1.5x".
        const auto label = value->parentWidget()->objectName().mid(4);
        value->parentWidget()->setAccessibleName(label + ": " + text);
    };
    // The engine may already be gone; the name and file then show their placeholders, while the
    // timing still comes from the clip itself.
    const auto engine = engine_.lock();
    std::optional<MediaManager::ImportedAsset> asset;
    if (engine) asset = engine->importedAsset(clip_->sourceAssetID());
    set(name_, asset ? QString::fromStdString(asset->name) : QStringLiteral("Untitled clip"));
    set(file_, asset ? QString::fromStdString(asset->url.filename().string()) : QStringLiteral("No media file"));
    set(enabled_, clip_->isEnabled() ? "Yes" : "No");
    // 24/1 stands in only when there is no engine. A project's own rate still passes through
    // usableFrameRate before it divides time into frames.
    const auto rate = engine ? engine->project().settings.frameRate : CoreMediaPlus::Rational(24, 1);
    const auto timecode = [&](const CoreMediaPlus::Rational& time) {
        return QString::fromStdString(TimeMapping::timecode(time, TimeMapping::usableFrameRate(rate)));
    };
    set(start_, timecode(clip_->startTime()));
    set(duration_, timecode(clip_->duration()));
    set(sourceIn_, timecode(clip_->sourceIn()));
    set(sourceOut_, timecode(clip_->sourceOut()));
    set(speed_, QString::asprintf("%.1fx", clip_->speed()));
}

// Each row has a child named "value", so the second search starts at the row found by the first.
QString ClipInspector::value(const QString& label) const {
    const auto* row = findChild<QWidget*>("row." + label);
    const auto* value = row ? row->findChild<QLabel*>("value") : nullptr;
    return value ? value->text() : QString();
}

AudioInspector::AudioInspector(QWidget* parent) : QWidget(parent) {
    setObjectName("inspector.audio");
    auto* stack = PanelWidgets::scrollingStack(*this, 16);
    QVBoxLayout* rows = nullptr;
    stack->addWidget(PanelWidgets::group("Audio", this, &rows));
    // `text` is not worked out from `value`; whoever changes a slider's position in the table must
    // change its text too.
    struct Row {
        const char* label;
        int minimum, maximum, value;
        const char* text;
        const char* hint;
    };
    // Hundredths: volume 0…2 at 1.0, pan −1…1 at 0.
    const Row table[] = {{"Volume", 0, 200, 100, "0 dB", "Adjust the audio volume for this clip"},
                         {"Pan", -100, 100, 0, "C", "Adjust the stereo pan position for this clip"}};
    for (const auto& spec : table) {
        auto* row = new QWidget(this);
        row->setObjectName(QString("row.") + spec.label);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = PanelWidgets::caption(spec.label, row, true);
        label->setFixedWidth(70);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(label);
        auto* slider = new QSlider(Qt::Horizontal, row);
        // The range comes first because a slider clamps its value to the current range: with Qt's
        // default maximum of 99, Volume's 100 would be cut to 99.
        slider->setRange(spec.minimum, spec.maximum);
        slider->setValue(spec.value);
        slider->setEnabled(false);
        slider->setAccessibleName(spec.label);
        slider->setAccessibleDescription(spec.hint);
        layout->addWidget(slider, 1);
        auto* value = PanelWidgets::caption(spec.text, row, false, true);
        value->setObjectName("value");
        value->setFixedWidth(45);
        value->setAlignment(Qt::AlignCenter);
        layout->addWidget(value);
        rows->addWidget(row);
    }
    stack->addStretch(1);
}

}  // namespace OrvantaApp
