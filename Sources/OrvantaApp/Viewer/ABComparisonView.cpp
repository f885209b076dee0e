/*
 * Stacks three child widgets of equal size: the program surface, a second surface masked to the
 * left of the divider, and a transparent decoration on top with the labels and the divider. A new
 * program picture or a selection change calls requestBefore, which starts a task whose result
 * comes back through showBefore. In wipe mode the decoration's mouse events reach eventFilter,
 * which changes wipePosition_; dividerX turns that into the x used by the mask, the painting and
 * the hit test.
 */
#include "OrvantaApp/Viewer/ABComparisonView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Playback/BeforePicture.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

constexpr double dragThreshold = 10;
constexpr double handleDiameter = 16;

void paintCornerLabel(QPainter& painter, const QString& text, bool right, const QRect& bounds) {
    QFont font = painter.font();
    font.setPointSizeF(7);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    // The box stays 4 points from its side: in bounds 400 wide, a box 40 wide starts at 356 on the
    // right or at 4 on the left.
    const double x = right ? bounds.width() - 4 - size.width() : 4;
    const QRectF box(QPointF(x, 4), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 102));
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(QColor(255, 255, 255, 128));
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

double wipePositionForDrag(double x, double width) {
    // The negated test also catches a NaN width.
    if (!(width > 0)) return 0;
    double position = std::min(x / width, 1.0);
    // Catches NaN as well as negative values, since std::min passes a NaN first argument through.
    // At width 600, x = 150 gives 0.25, 700 gives 1 and -20 gives 0.
    if (!(position >= 0)) position = 0;
    return position;
}

// The labels and the divider, drawn over the picture; it also takes the pointer for the wipe drag.
class ABComparisonView::Decoration final : public QWidget {
public:
    explicit Decoration(ABComparisonView& owner) : QWidget(&owner), owner_(owner) {
        setObjectName("comparisonDecoration");
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCornerLabel(painter, "Before", false, rect());
        paintCornerLabel(painter, "After", true, rect());
        const double x = owner_.dividerX();
        painter.setPen(Qt::NoPen);
        if (owner_.mode() != ComparisonMode::wipe) {
            painter.fillRect(QRectF(x - 0.5, 0, 1, height()), QColor(255, 255, 255, 128));
            return;
        }
        painter.fillRect(QRectF(x - 1, 0, 2, height()), QColor(255, 255, 255, 179));
        const QPointF centre(x, height() / 2.0);
        // The dark disc has radius 10 and the white one 8, which leaves a rim 2 points wide;
        // eventFilter accepts presses on the rim too.
        painter.setBrush(QColor(0, 0, 0, 84));
        painter.drawEllipse(centre, handleDiameter / 2 + 2, handleDiameter / 2 + 2);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, handleDiameter / 2, handleDiameter / 2);
    }

private:
    ABComparisonView& owner_;
};

ABComparisonView::ABComparisonView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, ComparisonMode mode,
                                   double wipePosition, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      wipePosition_(wipePosition),
      engine_(engine),
      before_(std::make_shared<OrvantaAPI::BeforePicture>(engine)) {
    setObjectName(mode == ComparisonMode::wipe ? "comparison.wipe" : "comparison.split");
    surface_ = new ProgramSurfaceView(engine, this);
    beforeSurface_ = new FrameSurface(std::chrono::milliseconds(1000), this);
    beforeSurface_->setObjectName("comparison.before");
    beforeSurface_->stopTimer();  // fed with `present` only
    beforeSurface_->hide();
    // The surface signals new frames only, not the redraw after a resize, so a resize alone asks
    // for no new "Before" picture.
    connect(surface_, &FrameSurface::framePresented, this, [this] { requestBefore(); });
    selectionConnection_ = engine->timeline().changed().connect([this](TimelineKit::TimelineModel::Property property) {
        if (property == TimelineKit::TimelineModel::Property::selection) requestBefore();
    });
    // Created after both surfaces, so it starts on top of them.
    decoration_ = new Decoration(*this);
    decoration_->installEventFilter(this);
    if (mode == ComparisonMode::wipe) {
        decoration_->setAccessibleName("Wipe divider");
        decoration_->setAccessibleDescription("Drag to adjust the before/after comparison split position");
    }
}

double ABComparisonView::dividerX() const {
    return mode_ == ComparisonMode::wipe ? wipePosition_ * width() : width() * 0.5;
}

void ABComparisonView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect());
    beforeSurface_->setGeometry(rect());
    // The mask is in pixels and the wipe position a fraction, so each resize needs a new mask: at
    // 0.25, going from 600 to 800 wide moves the divider from 150 to 200.
    clipBefore();
    decoration_->setGeometry(rect());
    decoration_->raise();
}

// The "Before" surface covers the whole view, so its picture lies exactly over the program picture; only
// the part left of the divider shows.
void ABComparisonView::clipBefore() {
    // A region takes whole pixels: a divider at 150.6 rounds to 151 and shows columns 0 to 150.
    beforeSurface_->setMask(QRegion(0, 0, static_cast<int>(std::lround(dividerX())), height()));
}

void ABComparisonView::requestBefore() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& selected = engine->timeline().selection().selectedClipIDs;
    if (selected.empty()) {
        beforeSurface_->hide();
        return;
    }
    if (requesting_) {
        requestAgain_ = true;
        return;
    }
    requesting_ = true;
    // The clip first in id order stands for a selection of several.
    const auto clipID = *std::min_element(selected.begin(), selected.end());
    // The lambda captures nothing, because the coroutine outlives the temporary lambda object;
    // parameters are copied into the coroutine's own frame. The shared pointer among them keeps
    // the BeforePicture alive while the task runs.
    tasks_.start([](GuiTaskToken token, ABComparisonView* view, std::shared_ptr<OrvantaAPI::BeforePicture> before,
                    Platform::Core::Uuid clipID, CoreMediaPlus::Rational time) -> Platform::Core::Task<> {
        auto picture = co_await onGui(token, before->pictureAt(clipID, time));
        view->showBefore(std::move(picture));
    }(tasks_.token(), this, before_, clipID, engine->transport().stepOrigin()));
}

void ABComparisonView::showBefore(std::optional<Platform::Media::VideoFrame> picture) {
    // Cleared even when no picture came, or every later request would stop at the guard in
    // requestBefore.
    requesting_ = false;
    if (picture) {
        beforeSurface_->present(*picture);
        beforeSurface_->setVisible(true);
        decoration_->raise();
        ++beforePictures_;
    }
    // The flag is reset before the call and requesting_ is already false, so the new request goes
    // through. It reads the selection and the time afresh, so ten requests made meanwhile cost one
    // more picture.
    if (std::exchange(requestAgain_, false)) requestBefore();
}

bool ABComparisonView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != decoration_ || mode_ != ComparisonMode::wipe) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto position = static_cast<QMouseEvent*>(event)->position();
        const QPointF handle(dividerX(), height() / 2.0);
        // The line can be grabbed within 3 points on either side, the handle within 10 of its
        // centre. A press 8 points beside the line therefore counts only within 6 points of
        // mid-height.
        const bool onLine = std::abs(position.x() - dividerX()) <= 3;
        const bool onHandle = QLineF(position, handle).length() <= handleDiameter / 2 + 2;
        if (!onLine && !onHandle) return false;
        pressedAt_ = position;
        dragging_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        if (!pressedAt_) return false;
        const auto position = static_cast<QMouseEvent*>(event)->position();
        // The distance matters only until the drag has begun; after that the pointer may return
        // close to the press point and still move the divider. From (100, 50), a move to (106, 58)
        // is exactly 10 away and starts the drag.
        if (!dragging_ && QLineF(position, *pressedAt_).length() < dragThreshold) return true;
        dragging_ = true;
        wipePosition_ = wipePositionForDrag(position.x(), width());
        // Needs the new wipePosition_, since the mask is cut at dividerX.
        clipBefore();
        decoration_->update();
        Q_EMIT wipePositionChanged(wipePosition_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!pressedAt_) return false;
        // Ends the gesture; a press released before the threshold leaves the divider where it was.
        pressedAt_.reset();
        dragging_ = false;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace OrvantaApp
