/*
 * Builds the timeline panel and keeps the headers, lanes, scroll bars and zoom slider in step with
 * the engine and with one another. Model changes run through bridge_ to refresh(), which renews
 * rows, scroll ranges and playhead, while transport changes run through playheadBridge_ to
 * refreshPlayhead() alone. Scroll requests from the lanes go to a scroll bar first, and the bar's
 * valueChanged then moves the lanes, so the bar's range limits them. The zoom value lives in the
 * lanes and the slider follows it. The engine is held weakly, so the methods that need it lock it
 * and cope with its absence.
 */
#include "OrvantaApp/Timeline/TimelinePanelView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TrackHeaderColumn.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

namespace TM = TimeMapping;

// The slider works in tenths of a point per second, so the zoom moves without visible steps.
constexpr int sliderScale = 10;

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: rgba(128, 128, 128, 90);");
    return line;
}

// The icons are decoration beside the zoom slider, which carries the accessible name itself.
QLabel* symbolLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::icon(name).pixmap(12, 12));
    label->setAccessibleName(QString());
    return label;
}

}  // namespace

// The engine must not be null, as it is dereferenced here before the panel settles for its weak
// reference. The widgets come first, then the connections and bridges, and refresh() last, because
// it reaches into all of them.
TimelinePanelView::TimelinePanelView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, EditingTool tool,
                                     QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.timeline");
    setAccessibleName("Timeline");
    // A click anywhere in the timeline takes the focus (out of the source viewer, say): the transport keys
    // then go to the program, the timeline's transport.
    setFocusPolicy(Qt::ClickFocus);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(divider(Qt::Horizontal, this));

    auto* main = new QHBoxLayout;
    main->setSpacing(0);
    headers_ = new TrackHeaderColumn(this);
    main->addWidget(headers_);
    main->addWidget(divider(Qt::Vertical, this));
    auto* scrolling = new QVBoxLayout;
    scrolling->setSpacing(0);
    auto* lanesRow = new QHBoxLayout;
    lanesRow->setSpacing(0);
    lanes_ = new TimelineLanesView(*engine, this);
    lanes_->setTool(tool);
    lanes_->setZoom(TM::defaultZoom);
    lanesRow->addWidget(lanes_, 1);
    verticalScrollBar_ = new QScrollBar(Qt::Vertical, this);
    verticalScrollBar_->setObjectName("timelineVerticalScrollBar");
    verticalScrollBar_->setAccessibleName("Timeline tracks scroll");
    verticalScrollBar_->setSingleStep(TimelineLayout::trackHeight / 2);
    lanesRow->addWidget(verticalScrollBar_);
    scrolling->addLayout(lanesRow, 1);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName("timelineScrollBar");
    scrollBar_->setAccessibleName("Timeline scroll");
    scrolling->addWidget(scrollBar_);
    main->addLayout(scrolling, 1);
    stack->addLayout(main, 1);

    auto* zoomBar = new QWidget(this);
    zoomBar->setObjectName("timelineZoomBar");
    auto* zoomRow = new QHBoxLayout(zoomBar);
    zoomRow->setContentsMargins(12, 4, 12, 4);
    zoomRow->addWidget(symbolLabel("minus.magnifyingglass", zoomBar));
    zoomSlider_ = new QSlider(Qt::Horizontal, zoomBar);
    zoomSlider_->setObjectName("timelineZoom");
    zoomSlider_->setFixedWidth(120);
    zoomSlider_->setRange(static_cast<int>(TM::minimumZoom * sliderScale),
                          static_cast<int>(TM::maximumZoom * sliderScale));
    // Set before valueChanged is connected, so this does not call setZoom(). The default of 40
    // points per second reads 400 on the slider.
    zoomSlider_->setValue(static_cast<int>(TM::defaultZoom * sliderScale));
    // One step is one point per second, a page step ten.
    zoomSlider_->setSingleStep(sliderScale);
    zoomSlider_->setPageStep(10 * sliderScale);
    zoomSlider_->setAccessibleName("Timeline zoom");
    zoomSlider_->setAccessibleDescription("Adjust the zoom level of the timeline");
    zoomRow->addWidget(zoomSlider_);
    zoomRow->addWidget(symbolLabel("plus.magnifyingglass", zoomBar));
    zoomRow->addStretch(1);
    LiquidGlass::bar(*zoomBar);
    stack->addWidget(zoomBar);

    connect(zoomSlider_, &QSlider::valueChanged, this,
            [this](int value) { setZoom(static_cast<double>(value) / sliderScale); });
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { lanes_->setScrollOffset(value); });
    connect(lanes_, &TimelineLanesView::scrollRequested, this, [this](double dx) { scrollBy(dx); });
    // One bar drives both views, so each header stays level with its row.
    connect(verticalScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        lanes_->setVerticalScrollOffset(value);
        headers_->setScrollOffset(value);
    });
    // setValue() limits the result to the bar's range, so the lanes may ask for more than there is
    // to scroll.
    connect(lanes_, &TimelineLanesView::verticalScrollRequested, this, [this](double dy) {
        verticalScrollBar_->setValue(verticalScrollBar_->value() + static_cast<int>(std::lround(dy)));
    });
    connect(lanes_, &TimelineLanesView::zoomRequested, this, [this](double factor) { setZoom(zoom() * factor); });

    // The lanes can change width while the panel does not, when the vertical bar appears or goes,
    // so their own resize events are watched. The filter goes in after the scroll bars exist,
    // since updateScrollRange() uses them.
    lanes_->installEventFilter(this);
    bridge_ = new RepaintBridge(*lanes_, [this] {
        lanes_->invalidateStaticLayer();
        refresh();
    });
    playheadBridge_ = new RepaintBridge(
        *lanes_, [this] { refreshPlayhead(); }, RepaintBridge::Repaint::byHook);
    // The transport is watched on its own bridge, so the unwatchAll() in watchModels() leaves it
    // connected.
    playheadBridge_->watch(engine->transport().changed());
    watchModels();
    // Must precede the first refresh(), which sizes the headers and the vertical scroll range by
    // trackHeight.
    TimelineLayout::followTrackHeightPreference();
    // The track height is no part of the timeline model, so bridge_ does not report it and the
    // refresh is started here.
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key != "timelineTrackHeight") return;
        TimelineLayout::followTrackHeightPreference();
        lanes_->invalidateStaticLayer();
        refresh();
    });
    refresh();
}

TimelinePanelView::~TimelinePanelView() = default;

// Drops the old subscriptions before making new ones, so it can run again without doubling them.
// Every track has its own signal, which is why refresh() calls this when the number of tracks
// differs from watchedTrackCount_.
void TimelinePanelView::watchModels() {
    const auto engine = engine_.lock();
    if (!engine) return;
    auto& timeline = engine->timeline();
    bridge_->unwatchAll();
    bridge_->watch(timeline.changed());
    bridge_->watch(timeline.undoManager().history());
    bridge_->watch(timeline.markerManager().changed());
    bridge_->watch(engine->effects().stacksChanged());
    bridge_->watch(engine->transitions().changed());
    bridge_->watch(engine->importedAssetsChanged());
    bridge_->watch(engine->viewer().inOutModel().changed());  // the I and O marks on the ruler
    bridge_->watch(engine->changed());                        // the project's rate: where frames fall
    timeline.forEachTrack([&](const auto& track) { bridge_->watch(track->changed()); });
    watchedTrackCount_ = timeline.trackCount();
}

void TimelinePanelView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    auto& timeline = engine->timeline();
    if (timeline.trackCount() != watchedTrackCount_) watchModels();
    auto rows = TimelineLayout::rowsOf(timeline);
    // The headers read the rows before the lanes take the vector over by move.
    headers_->setRows(rows);
    lanes_->setRows(std::move(rows));
    // Comes after lanes_->setRows(), because the vertical range is worked out from the lanes' row
    // count.
    updateScrollRange();
    headers_->update();
    refreshPlayhead();
}

void TimelinePanelView::refreshPlayhead() {
    const auto engine = engine_.lock();
    if (!engine) return;
    // Playback that reaches the end of the timeline stops there, paused, rather than playing on over nothing.
    // A seek on its way (play from the start) is where playback goes, whatever time the playhead still shows.
    auto& transport = engine->transport();
    const auto& end = engine->timeline().duration();
    // An empty timeline has the duration zero and is left out: otherwise position 0 would already
    // count as its end and playback would be paused at once.
    if (transport.isPlaying() && end > CoreMediaPlus::Rational::zero() && transport.stepOrigin() >= end)
        transport.pause();
    headers_->setTimecode(QString::fromStdString(
        TM::minutesTimecode(engine->transport().currentTime(), EngineServices::projectFrameRate(*engine))));
    lanes_->playheadMoved();
}

void TimelinePanelView::setTool(EditingTool tool) { lanes_->setTool(tool); }

double TimelinePanelView::zoom() const { return lanes_->zoom(); }

// Without an engine the duration counts as zero. A 60 second timeline at zoom 40 is 60 × 40 + 200
// = 2600 points wide, so an 800 point view leaves 1800 to scroll.
double TimelinePanelView::contentWidth() const {
    const auto engine = engine_.lock();
    const auto duration = engine ? engine->timeline().duration() : CoreMediaPlus::Rational::zero();
    return TM::contentWidth(lanes_->width(), duration, lanes_->zoom());
}

void TimelinePanelView::setZoom(double pixelsPerSecond) {
    const double zoom = std::clamp(pixelsPerSecond, TM::minimumZoom, TM::maximumZoom);
    if (zoom == lanes_->zoom()) return;
    // Taken before the zoom changes: offset 400 at zoom 40 is 10 seconds, and at zoom 80 those 10
    // seconds need offset 800.
    const double leftTime = lanes_->scrollOffset() / lanes_->zoom();
    lanes_->setZoom(zoom);
    // The slider holds tenths, so its signal would send a rounded zoom back: 42.37 becomes 424 and
    // would return as 42.4.
    const QSignalBlocker quiet(zoomSlider_);
    zoomSlider_->setValue(static_cast<int>(std::lround(zoom * sliderScale)));
    // The range has to grow before the value is set, or the bar would cut the new offset at the
    // old maximum.
    updateScrollRange();
    scrollBar_->setValue(static_cast<int>(std::lround(leftTime * zoom)));
}

void TimelinePanelView::updateScrollRange() {
    const double hidden = std::max(0.0, contentWidth() - lanes_->width());
    // The cap keeps the conversion within int, whose largest value is about 2.147e9.
    const int maximum = static_cast<int>(std::min(hidden, 2.0e9));
    scrollBar_->setRange(0, maximum);
    scrollBar_->setPageStep(std::max(1, lanes_->width()));
    scrollBar_->setSingleStep(20);
    // setRange() has already pulled the bar's value inside the new range, so lanes left beyond the
    // end take that value.
    if (lanes_->scrollOffset() > maximum) lanes_->setScrollOffset(scrollBar_->value());

    // Rounded up, so that a last fraction of a point can still be reached.
    const int rowsHidden =
        static_cast<int>(std::ceil(TimelineLayout::verticalScrollRange(lanes_->rows().size(), lanes_->height())));
    verticalScrollBar_->setRange(0, rowsHidden);
    // The ruler does not scroll, so a page is the height below it. The minimum of 1 covers a view
    // that has no height yet.
    verticalScrollBar_->setPageStep(std::max(1, lanes_->height() - TimelineLayout::rulerHeight));
    // isVisibleTo() answers for the bar even while the panel itself is hidden. Acting only on a
    // difference also ends the recursion: activating the layout may resize the lanes, which calls
    // this method again through eventFilter(), but rowsHidden depends on height rather than width,
    // so that call finds the bar as it should be.
    if (const bool show = rowsHidden > 0; verticalScrollBar_->isVisibleTo(this) != show) {
        verticalScrollBar_->setVisible(show);
        // Lay out at once, so the lanes never keep the width of a bar that is gone.
        if (layout()) layout()->activate();
    }
}

void TimelinePanelView::scrollBy(double dx) {
    scrollBar_->setValue(scrollBar_->value() + static_cast<int>(std::lround(dx)));
}

// Only observes: the event goes on to the lanes as usual. Qt has set the new geometry by the time
// it sends a resize event, so width() and height() are already current here.
bool TimelinePanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lanes_ && event->type() == QEvent::Resize) updateScrollRange();
    return QWidget::eventFilter(watched, event);
}

}  // namespace OrvantaApp
