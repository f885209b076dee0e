/*
 * Lays out the source and program viewers under a toolbar and keeps each panel's picture in step
 * with the engine. An AspectPanel stacks three layers: the picture, an overlay that ignores the
 * mouse, and an optional bar that takes it. Engine changes arrive through the RepaintBridge at
 * refresh(), which updates the texts and swaps a picture only when its kind must change; the
 * pickers act through setViewerMode() and setComparisonMode(). Dropped files are imported by tasks
 * and go to the timeline or the source viewer. A panel deletes the picture it replaces, so
 * pointers to it must be renewed in the same step.
 */
#include "OrvantaApp/Viewer/ViewerView.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Common/Utf8Text.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/Timeline/LaneDrops.h"
#include "OrvantaApp/Viewer/ABComparisonView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "OrvantaApp/Viewer/SourceSurfaceView.h"
#include "OrvantaApp/Viewer/OverlayPreferences.h"
#include "OrvantaApp/Viewer/SourceTransportBar.h"
#include "OrvantaApp/Viewer/TimecodeDisplay.h"
#include "Platform/Core/Log.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

using CoreMediaPlus::Rational;

// A black panel whose content keeps 16:9, fitted and centred: the picture fills the content and the
// overlay (badges, timecode, in/out bar) lies on top of it. It takes file drops when given a handler.
class AspectPanel final : public QWidget {
public:
    using DropHandler = std::function<void(std::vector<std::filesystem::path>)>;

    AspectPanel(const QString& objectName, QWidget* parent) : QWidget(parent) {
        setObjectName(objectName);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(160, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        content_ = new QWidget(this);
        overlay_ = new QWidget(content_);
        // Clicks on badges and timecode pass through to the picture; anything that has to be
        // clicked belongs in the bottom bar instead.
        overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlayLayout_ = new QVBoxLayout(overlay_);
        overlayLayout_->setContentsMargins(0, 0, 0, 0);
        overlayLayout_->setSpacing(0);
    }

    QVBoxLayout& overlayLayout() { return *overlayLayout_; }
    QWidget* content() const { return content_; }
    QWidget* picture() const { return picture_; }
    /// Replaces the picture layer (the old one is deleted).
    void setPicture(QWidget* picture) {
        // The panel owns its picture. Deleting it here leaves plain pointers to it dangling, so a
        // caller should already hold the new one, as rebuildProgramPicture() does.
        delete picture_;
        picture_ = picture;
        picture_->setParent(content_);
        picture_->show();
        // A new child is stacked above its siblings; the layout step raises the overlay and the
        // bar over it again.
        layoutChildren();
    }
    /// A bar along the content's bottom edge, over the overlay, that takes the pointer.
    void setBottomBar(QWidget* bar) {
        bottomBar_ = bar;
        bar->setParent(content_);
        layoutChildren();
    }
    void acceptFileDrops(DropHandler handler) {
        drop_ = std::move(handler);
        setAcceptDrops(true);
    }
    /// The content's place: 16:9 fitted into the panel.
    QRect contentRect() const {
        // The tighter side decides: a panel of 800 by 600 gives min(50, 66.7) = 50, so the content
        // is 800 by 450 at (0, 75), with black above and below.
        const double scale = std::min(width() / 16.0, height() / 9.0);
        const int w = static_cast<int>(16 * scale), h = static_cast<int>(9 * scale);
        return QRect((width() - w) / 2, (height() - h) / 2, w, h);
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutChildren(); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // A drag without file URLs is left unaccepted, so Qt delivers no drop for it here.
        if (drop_ && carriesFileURLs(*event->mimeData())) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (!drop_) return;
        event->acceptProposedAction();
        drop_(extractFileURLs(*event->mimeData()));
    }

private:
    // Runs on each resize and whenever a layer is set. The raise() calls fix the stacking as
    // picture, overlay, bar, so the bar's controls get the pointer.
    void layoutChildren() {
        content_->setGeometry(contentRect());
        if (picture_) picture_->setGeometry(content_->rect());
        overlay_->setGeometry(content_->rect());
        overlay_->raise();
        if (bottomBar_) {
            const int h = bottomBar_->sizeHint().height();
            // The bar takes its preferred height from the bottom: 30 high in a content of 450 puts
            // it at y = 420.
            bottomBar_->setGeometry(0, content_->height() - h, content_->width(), h);
            bottomBar_->raise();
        }
    }

    QWidget* content_ = nullptr;
    QWidget* overlay_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QVBoxLayout* overlayLayout_ = nullptr;
    QWidget* picture_ = nullptr;
    DropHandler drop_;
};

namespace {

QLabel* badge(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    auto font = label->font();
    font.setPointSizeF(7.5);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(
        "QLabel { color: rgba(255, 255, 255, 153); background-color: rgba(0, 0, 0, 128); "
        "border-radius: 3px; padding: 2px 6px; margin: 6px; }");
    return label;
}

// The empty state of a viewer. Its column keeps clear of the overlay's strip along the bottom (the timecode, the
// in/out bar) and drops the symbol where the viewer is too short for it (the Effects workspace at the window's
// smallest size), so the title never lies under the timecode.
class Placeholder final : public QWidget {
public:
    static constexpr int bottomStrip = 40;

    Placeholder(const char* symbol, const QString& title, const QString& caption) {
        setObjectName("viewerPlaceholder");
        auto* column = new QVBoxLayout(this);
        // With equal stretches above and below, margins of 8 and 40 place the column 16 above the
        // middle of the viewer.
        column->setContentsMargins(8, 8, 8, bottomStrip);
        column->setSpacing(12);
        column->addStretch(1);
        icon_ = new QLabel(this);
        icon_->setPixmap(Icons::icon(symbol).pixmap(48, 48, QIcon::Disabled));
        icon_->setAlignment(Qt::AlignCenter);
        column->addWidget(icon_);
        auto* titleLabel = new QLabel(title, this);
        titleLabel->setObjectName("viewerPlaceholderTitle");
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setStyleSheet("QLabel { color: rgba(128, 128, 128, 153); font-size: 15pt; }");
        column->addWidget(titleLabel);
        if (!caption.isEmpty()) {
            auto* captionLabel = new QLabel(caption, this);
            captionLabel->setAlignment(Qt::AlignCenter);
            captionLabel->setStyleSheet("QLabel { color: rgba(128, 128, 128, 102); font-size: 8pt; }");
            column->addWidget(captionLabel);
        }
        column->addStretch(1);
        // Measured once, while the symbol still counts. Measured again after hiding it, the height
        // would be smaller, and the symbol could come and go at one and the same size.
        heightWithSymbol_ = column->sizeHint().height();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        icon_->setVisible(event->size().height() >= heightWithSymbol_);
    }

private:
    QLabel* icon_ = nullptr;
    int heightWithSymbol_ = 0;
};

QWidget* placeholder(const char* symbol, const QString& title, const QString& caption) {
    return new Placeholder(symbol, title, caption);
}

QWidget* segmentedPicker(const QString& objectName, const QString& accessibleName, QWidget* parent) {
    auto* picker = new QWidget(parent);
    picker->setObjectName(objectName);
    picker->setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return picker;
}

// The picker must come from segmentedPicker(), because the button goes into that widget's layout.
// The button group is exclusive by default, so checking one segment unchecks the others.
QToolButton* segment(QWidget* picker, QButtonGroup& group, const QString& name, const QString& objectName) {
    auto* button = new QToolButton(picker);
    button->setObjectName(objectName);
    button->setText(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    group.addButton(button);
    picker->layout()->addWidget(button);
    return button;
}

// An unset mark shows dashes in the shape of a timecode, so the button keeps its width in the
// monospaced font.
QString markText(const std::optional<Rational>& mark, const Rational& rate) {
    return mark ? QString::fromStdString(TimeMapping::timecode(*mark, rate)) : QString("--:--:--:--");
}

}  // namespace

ViewerView::ViewerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> sharedEngine, QWidget* parent)
    : QWidget(parent), engine_(sharedEngine) {
    setObjectName("pane.viewer");
    setAccessibleName("Viewer");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("viewerToolbar");
    LiquidGlass::bar(*toolbar);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* modePicker = segmentedPicker("viewerModePicker", "Viewer mode", toolbar);
    modePicker->setMaximumWidth(180);
    auto* modeGroup = new QButtonGroup(modePicker);
    for (auto mode : allViewerModes) {
        auto* button = segment(modePicker, *modeGroup, qs(rawValue(mode)), "viewerMode." + qs(rawValue(mode)));
        connect(button, &QToolButton::clicked, this, [this, mode] { setViewerMode(mode); });
        // viewerModeButton() uses the enum value as index, so the buttons have to be stored in
        // enum order, which allViewerModes follows. comparisonButtons_ below works the same way.
        modeButtons_.push_back(button);
    }
    row->addWidget(modePicker);
    row->addStretch(1);
    comparisonPicker_ = segmentedPicker("comparisonPicker", "Comparison mode", toolbar);
    comparisonPicker_->setMaximumWidth(160);
    auto* comparisonGroup = new QButtonGroup(comparisonPicker_);
    for (auto mode : allComparisonModes) {
        auto* button =
            segment(comparisonPicker_, *comparisonGroup, qs(rawValue(mode)), "comparisonMode." + qs(rawValue(mode)));
        connect(button, &QToolButton::clicked, this, [this, mode] { setComparisonMode(mode); });
        comparisonButtons_.push_back(button);
    }
    row->addWidget(comparisonPicker_);
    stack->addWidget(toolbar);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Neither panel can be dragged to nothing; the source panel disappears only through the viewer
    // mode.
    splitter_->setChildrenCollapsible(false);
    sourcePanel_ = new AspectPanel("sourcePanel", splitter_);
    sourcePanel_->setAccessibleName("Source viewer");
    sourcePanel_->setAccessibleDescription("Displays the selected source clip for setting in and out points");
    sourcePanel_->acceptFileDrops([this](auto files) { dropOnSource(std::move(files)); });
    programPanel_ = new AspectPanel("programPanel", splitter_);
    programPanel_->setAccessibleName("Program viewer");
    programPanel_->setAccessibleDescription(
        "Displays the current frame at the playhead position. Drop media files to import and place at playhead.");
    programPanel_->acceptFileDrops([this](auto files) { dropOnProgram(std::move(files)); });
    // A click on the program picture takes the focus from the source panel: the transport keys are the program's.
    programPanel_->setFocusPolicy(Qt::ClickFocus);
    splitter_->addWidget(sourcePanel_);
    splitter_->addWidget(programPanel_);
    stack->addWidget(splitter_, 1);

    // Program overlay: the badge top left (dual layout only), the timecode bottom right.
    auto& programOverlay = programPanel_->overlayLayout();
    // Created under the content, the label moves into the overlay when its row joins the overlay's
    // layout, and so ignores the mouse too.
    programBadge_ = badge("Program", programPanel_->content());
    auto* top = new QHBoxLayout;
    top->addWidget(programBadge_);
    top->addStretch(1);
    programOverlay.addLayout(top);
    programOverlay.addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 8, 8, 8);
    bottom->addStretch(1);
    timecode_ = new TimecodeDisplay(programPanel_->content());
    timecode_->setObjectName("viewer.timecode");
    followOverlayPreferences(*timecode_);
    bottom->addWidget(timecode_);
    programOverlay.addLayout(bottom);

    // Source overlay: the badge, then the in/out bar along the bottom.
    auto& sourceOverlay = sourcePanel_->overlayLayout();
    auto* sourceTop = new QHBoxLayout;
    sourceTop->addWidget(badge("Source", sourcePanel_->content()));
    sourceTop->addStretch(1);
    sourceOverlay.addLayout(sourceTop);
    sourceOverlay.addStretch(1);
    // Goes to setBottomBar() instead of the overlay's layout, since its buttons and scrub bar have
    // to receive clicks.
    auto* inOutBar = new QWidget(sourcePanel_->content());
    inOutBar->setObjectName("sourceInOutBar");
    inOutBar->setAttribute(Qt::WA_StyledBackground);
    inOutBar->setStyleSheet(
        "#sourceInOutBar { background-color: rgba(0, 0, 0, 153); } QPushButton { color: cyan; "
        "border: none; font-family: monospace; font-size: 8pt; }");
    auto* inOutRow = new QHBoxLayout(inOutBar);
    inOutRow->setContentsMargins(8, 4, 8, 4);
    inOutRow->setSpacing(8);
    inButton_ = new QPushButton(inOutBar);
    inButton_->setObjectName("source.setIn");
    inButton_->setAccessibleName("Set in point");
    inButton_->setAccessibleDescription("Set the source in point to the current timecode");
    outButton_ = new QPushButton(inOutBar);
    outButton_->setObjectName("source.setOut");
    outButton_->setAccessibleName("Set out point");
    outButton_->setAccessibleDescription("Set the source out point to the current timecode");
    sourceTransport_ = new SourceTransportBar(engine(), *sourcePanel_, inOutBar);
    inOutRow->addWidget(inButton_);
    inOutRow->addWidget(sourceTransport_, 1);
    inOutRow->addWidget(outButton_);
    sourcePanel_->setBottomBar(inOutBar);
    // The marks are source times, taken from the source's own transport.
    connect(inButton_, &QPushButton::clicked, sourceTransport_, &SourceTransportBar::markIn);
    connect(outButton_, &QPushButton::clicked, sourceTransport_, &SourceTransportBar::markOut);

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    bridge_->watch(engine()->transport().changed());
    bridge_->watch(engine()->timeline().changed());
    bridge_->watch(engine()->viewer().sourceViewer().changed());
    bridge_->watch(engine()->viewer().sourceViewer().inOutPoints().changed());
    bridge_->watch(engine()->changed());
    // setChecked() does not emit clicked, so the handlers connected above do not run here.
    modeButtons_.front()->setChecked(true);
    comparisonButtons_.front()->setChecked(true);
    refresh();
    // refresh() rebuilds the program picture only when the timeline turns from empty to filled or
    // back, so the first picture needs this call; it returns at once if refresh() has already made
    // one.
    rebuildProgramPicture();
    rebuildSourcePicture();
    // The first mode shows the program alone, so the source panel starts hidden; its picture is
    // built all the same.
    sourcePanel_->hide();
}

ViewerView::~ViewerView() = default;

QAbstractButton* ViewerView::viewerModeButton(ViewerMode mode) const {
    return modeButtons_[static_cast<std::size_t>(mode)];
}

QAbstractButton* ViewerView::comparisonModeButton(ComparisonMode mode) const {
    return comparisonButtons_[static_cast<std::size_t>(mode)];
}

QWidget* ViewerView::programPanel() const { return programPanel_; }
QWidget* ViewerView::sourcePanel() const { return sourcePanel_; }

// With comparison off the picture is the surface itself; in a comparison the surface lies inside
// the comparison view. While the placeholder is up the result is null, so callers have to check.
ProgramSurfaceView* ViewerView::programSurface() const {
    if (auto* surface = dynamic_cast<ProgramSurfaceView*>(programPicture_)) return surface;
    if (auto* comparison = comparisonView()) return comparison->surface();
    return nullptr;
}

ABComparisonView* ViewerView::comparisonView() const { return dynamic_cast<ABComparisonView*>(programPicture_); }

void ViewerView::setViewerMode(ViewerMode mode) {
    // Done before the early return so that the picker also agrees when the mode is set from code
    // rather than by a click.
    viewerModeButton(mode)->setChecked(true);
    if (mode == viewerMode_) return;
    viewerMode_ = mode;
    sourcePanel_->setVisible(mode == ViewerMode::dual);
    // Only the picker is hidden: comparisonMode_ stays, so a wipe goes on in the dual layout and
    // is still selected afterwards.
    comparisonPicker_->setVisible(mode == ViewerMode::program);
    refresh();
}

void ViewerView::setComparisonMode(ComparisonMode mode) {
    comparisonModeButton(mode)->setChecked(true);
    if (mode == comparisonMode_) return;
    comparisonMode_ = mode;
    rebuildProgramPicture();
}

void ViewerView::refresh() {
    if (!engine()) return;
    const auto rate = EngineServices::projectFrameRate(*engine());
    timecode_->setTime(engine()->transport().currentTime(), rate);
    programBadge_->setVisible(viewerMode_ == ViewerMode::dual);
    // Compares whether there is something to show with what the picture was built for. A duration
    // going from 0 to 10 s swaps the placeholder for a surface; from 10 s to 12 s nothing is
    // rebuilt and the surface lives on.
    if ((Rational::zero() < engine()->timeline().duration()) != programShowsPicture_) rebuildProgramPicture();
    rebuildSourcePicture();
    const auto& viewer = engine()->viewer();
    inButton_->setText("› " + markText(viewer.sourceInPoint(), rate));
    inButton_->setAccessibleDescription(markText(viewer.sourceInPoint(), rate));
    outButton_->setText(markText(viewer.sourceOutPoint(), rate) + " ‹");
}

// Each comparison mode, and the placeholder, is a picture of its own: a change replaces the surface.
void ViewerView::rebuildProgramPicture() {
    const bool hasPicture = Rational::zero() < engine()->timeline().duration();
    // The picture is kept if it exists and both its kind and its comparison mode still fit.
    // Without this test, repeated calls would throw away a working surface.
    if (programPicture_ && hasPicture == programShowsPicture_ && comparisonMode_ == pictureMode_) return;
    programShowsPicture_ = hasPicture;
    pictureMode_ = comparisonMode_;
    if (!hasPicture) {
        engine()->scopeDataProvider().clear();
        programPicture_ = placeholder("film", "No Media", QString());
    } else if (comparisonMode_ == ComparisonMode::off) {
        programPicture_ = new ProgramSurfaceView(engine());
    } else {
        // wipePosition_ outlives the view: each new comparison starts from it and reports changes
        // back, so going from Wipe to Off and back does not lose the position.
        auto* comparison = new ABComparisonView(engine(), comparisonMode_, wipePosition_);
        connect(comparison, &ABComparisonView::wipePositionChanged, this, [this](double p) { wipePosition_ = p; });
        programPicture_ = comparison;
    }
    // Comes last because it deletes the old picture; programPicture_ already points to the new one
    // by then.
    programPanel_->setPicture(programPicture_);
}

void ViewerView::rebuildSourcePicture() {
    const auto& viewer = engine()->viewer();
    const auto& url = viewer.sourceAssetURL();
    if (viewer.isSourceVisible() && url) {
        // A loaded source keeps its surface and only gets the new URL, so the transport bar's
        // pointer to it stays good.
        if (sourceSurface_) {
            sourceSurface_->updateSource(*url);
            return;
        }
        sourceSurface_ = new SourceSurfaceView(*url);
        sourcePicture_ = sourceSurface_;
    } else {
        // The placeholder is already up. Without this return each refresh() would delete it and
        // build another.
        if (sourcePicture_ && !sourceSurface_) return;
        sourceSurface_ = nullptr;
        sourcePicture_ = placeholder("video", "No Source", "Select a clip in the Media Browser");
    }
    sourcePanel_->setPicture(sourcePicture_);
    // Also called with null, when the placeholder replaces the surface, so that the transport has
    // nothing left to drive.
    sourceTransport_->setSurface(sourceSurface_);
}

void ViewerView::dropOnProgram(std::vector<std::filesystem::path> files) {
    if (files.empty()) return;
    const auto& tracks = engine()->timeline().videoTracks();
    if (tracks.empty()) {
        // With no video track there is nowhere to insert, so the files are only imported, and the
        // result callback does nothing.
        EngineServices::importMedia(*engine(), std::move(files), [](bool, const std::string&) {});
        return;
    }
    // The files go to the first video track at the playhead, read now rather than after the
    // import.
    tasks_.start(LaneDrops::importAndInsert(engine(), std::move(files), tracks.front()->id(),
                                            engine()->transport().currentTime()));
}

namespace {

// The frame holds the engine only while it is on the GUI thread: an import still running when the
// application quits must not keep the engine (and its players) past the teardown.
Platform::Core::Task<> importAndLoadSource(GuiTaskToken token, std::weak_ptr<OrvantaAPI::OrvantaEngine> weak,
                                           std::filesystem::path file) {
    try {
        std::optional<Platform::Core::Task<std::vector<MediaManager::ImportedAsset>>> import;
        // The strong pointer lives only for this statement. It is gone before the co_await below,
        // so this frame does not keep the engine alive while it waits.
        if (const auto engine = weak.lock()) import.emplace(engine->media().importAssetsDirectly({file}));
        if (!import) co_return;
        auto assets = co_await onGui(token, std::move(*import));
        // Locked anew, since the engine may have been destroyed during the import; the result is
        // then dropped.
        const auto engine = weak.lock();
        if (!engine) co_return;
        // All imported assets are registered first; then the first one's id is handed to the
        // source viewer. An empty result loads nothing.
        engine->registerImportedAssets(assets);
        if (!assets.empty()) engine->viewer().loadSource(file, assets.front().id);
    } catch (const std::exception& error) {
        // A failed import ends here as a log line, so no std::exception leaves the task.
        Platform::Core::Log::line("[OrvantaApp] ", std::string("source not loaded: ") + error.what());
    }
}

}  // namespace

void ViewerView::dropOnSource(std::vector<std::filesystem::path> files) {
    if (files.empty()) return;
    if (!engine()) return;
    // Only the first file is used, since one source is loaded at a time. The task gets the weak
    // engine_, not a locked pointer.
    tasks_.start(importAndLoadSource(tasks_.token(), engine_, files.front()));
}

}  // namespace OrvantaApp
