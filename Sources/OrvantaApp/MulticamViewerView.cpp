/*
 * Shows the camera angles of the first selected multicam clip as a grid of tiles, or a placeholder
 * when there is none. Timeline and playhead signals do not touch the widgets directly: they ask
 * for one deferred rebuild, which throws the content away and reads selection, model and playhead
 * again. A click on a tile hands an angle switch to EngineServices, whose completion rebuilds the
 * grid once more. No tile state is carried from one rebuild to the next.
 */
#include "OrvantaApp/MulticamViewerView.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/UserNotices.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/LiquidGlass.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

MulticamViewerView::MulticamViewerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(std::move(engine)) {
    setObjectName("detached-multicam");
    setWindowTitle("Multicam Viewer");
    setMinimumSize(500, 400);
    resize(640, 480);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* close = new QToolButton;
    close->setObjectName("closeMulticam");
    close->setIcon(appIcon("xmark.circle"));
    close->setToolTip("Close multicam viewer");
    LiquidGlass::button(*close);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    QHBoxLayout* row = nullptr;
    auto* header = PanelWidgets::headerBar("Multicam Viewer", this, &row);
    header->setObjectName("panelHeader");
    row->addWidget(close);
    stack->addWidget(header);
    stack->addWidget(PanelWidgets::divider(this));
    contentLayout_ = new QVBoxLayout;
    stack->addLayout(contentLayout_, 1);

    // Rebuilt (once per event-loop turn) when the selection, the multicam models or the playhead change.
    const auto schedule = [this] {
        // A burst of signals in one turn queues a single rebuild. The flag is cleared before
        // rebuild runs, so a change signalled during it queues another.
        if (rebuildPending_) return;
        rebuildPending_ = true;
        // With this as the context object, the timer call is dropped if the view is destroyed
        // first. Deferring also keeps the widgets from being torn down inside a signal's emission.
        QTimer::singleShot(0, this, [this] {
            rebuildPending_ = false;
            rebuild();
        });
    };
    connections_.push_back(engine_->timeline().changed().connect([schedule](auto) { schedule(); }));
    // The grid takes only the current time from the transport, so its other properties cause no
    // rebuild.
    connections_.push_back(engine_->transport().changed().connect([schedule](auto property) {
        if (property == ViewerKit::TransportController::Property::currentTime) schedule();
    }));
    // Called directly, so the window has content before the first signal arrives.
    rebuild();
}

std::optional<Platform::Core::Uuid> MulticamViewerView::selectedMulticamClipID() const {
    const auto& timeline = engine_->timeline();
    // Ordinary clips are skipped: with two of them selected ahead of a multicam clip, the third id
    // is returned.
    for (const auto& id : timeline.selection().selectedClipIDs) {
        if (timeline.isMulticamClip(id)) return id;
    }
    return std::nullopt;
}

void MulticamViewerView::rebuild() {
    // The old content may hold the tile whose click led here, so it is detached and hidden now but
    // freed only later, once control is back in the event loop. Both paths below assign content_
    // again, so it does not keep pointing at the old widget.
    if (content_) {
        contentLayout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    const auto clipID = selectedMulticamClipID();
    const auto model = clipID ? engine_->timeline().multicamModel(*clipID) : nullptr;
    // Covers both a selection without a multicam clip and a clip for which the timeline returns no
    // model.
    if (!model) {
        auto* placeholder = new QWidget;
        placeholder->setObjectName("multicamPlaceholder");
        auto* column = new QVBoxLayout(placeholder);
        column->setSpacing(12);
        column->addStretch();
        auto* icon = new QLabel;
        icon->setPixmap(appIcon("rectangle.split.2x2").pixmap(36, 36));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = new QLabel("No Multicam Clip Selected");
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = new QLabel("Select a multicam clip on the timeline");
        hint->setAlignment(Qt::AlignCenter);
        hint->setEnabled(false);
        column->addWidget(hint);
        column->addStretch();
        content_ = placeholder;
        contentLayout_->addWidget(content_);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName("multicamGrid");
    scroll->setWidgetResizable(true);
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const auto& angles = model->angles();
    const int columns = columnCount(angles.size());
    const auto active = model->angleIndex(engine_->transport().currentTime());
    const auto clip = *clipID;
    for (std::size_t index = 0; index < angles.size(); ++index) {
        const auto& angle = angles[index];
        // An active value that is no tile's index leaves every tile unmarked.
        const bool isActive = static_cast<std::int64_t>(index) == active;
        auto* tile = new QPushButton;
        tile->setObjectName(QString("angleTile.%1").arg(index));
        tile->setFlat(true);
        // A click flips the checked mark by itself; the rebuild after the command sets it again
        // from the model, also when the switch was refused.
        tile->setCheckable(true);
        tile->setChecked(isActive);
        tile->setMinimumSize(160, 110);
        const auto name = QString::fromStdString(angle.name);
        tile->setText(QString("Angle %1\n%2").arg(index + 1).arg(name));
        // The hue grows by 0.15 per angle: index 2 gives 0.30, while index 7 would give 1.05 and
        // is held at 1.0, the upper limit of fromHsvF.
        const auto swatch = QColor::fromHsvF(std::min(1.0, static_cast<double>(index) * 0.15), 0.3, 0.3);
        // Inactive tiles keep a transparent border of the same 3 pixels, so the text does not
        // shift when the active angle changes.
        tile->setStyleSheet(
            QString("QPushButton { background: %1; color: white; border-radius: 6px; border: 3px solid %2; }")
                .arg(swatch.name(), isActive ? palette().highlight().color().name() : QString("transparent")));
        tile->setAccessibleName(QString("Angle %1: %2%3").arg(index + 1).arg(name, isActive ? ", active" : ""));
        tile->setAccessibleDescription("Click to switch to this camera angle");
        // The switch is one edit like a script's; once it has run the grid shows the new active angle.
        connect(tile, &QPushButton::clicked, this, [this, clip, index] {
            // The playhead is read at the click, not when the tile was built, so the cut falls
            // where it stands now.
            auto step =
                CommandBus::makeCommand(OrvantaAPI::SwitchAngleCommand({.clipID = clip,
                                                                        .angleIndex = static_cast<std::int64_t>(index),
                                                                        .atTime = engine_->transport().currentTime()}));
            EngineServices::recordStep(
                *engine_, std::move(step),
                [view = QPointer<MulticamViewerView>(this)](bool ok, const std::string& message) {
                    if (!ok) UserNotices::refuse(message);
                    // The window may be gone when the completion arrives; the refusal is still
                    // reported, and only the rebuild is skipped.
                    if (view) view->rebuild();
                });
        });
        // Tiles fill row by row: with five angles in 3 columns, index 4 lands in row 1, column 1.
        layout->addWidget(tile, static_cast<int>(index) / columns, static_cast<int>(index) % columns);
    }
    // rowCount() is one past the last tile row, so this empty row takes the spare height and the
    // tiles stay at the top.
    layout->setRowStretch(layout->rowCount(), 1);
    scroll->setWidget(grid);
    content_ = scroll;
    contentLayout_->addWidget(content_);
}

}  // namespace OrvantaApp
