#pragma once
// TimelinePanelView: the timeline editor of a main window — the fixed track-header column on the left
// (with the playhead timecode in its corner), the horizontally scrolling lanes (ruler, lanes, markers,
// playhead) on the right with their scroll bar, and the zoom bar along the bottom (10 to 200 points per
// second, 40 at first). Everything is read live from the engine; model changes reach the panel through
// one RepaintBridge and the transport's time through another, so a burst of edits or 60 Hz playhead
// updates cost one refresh per event-loop turn, and a playhead move repaints only the playhead.
//
// Playback that reaches the end of the timeline is paused there.
//
// The content is the visible width, or the timeline's length plus 200 points when that is longer; the
// scroll bar ranges over content width − visible width. Changing the zoom keeps the time at the left
// edge in place. When the tracks are taller than the lanes, a vertical scroll bar moves the header
// column and the rows together (the ruler and the corner stay). Main executor only.
#include <QWidget>

#include <memory>

#include "OrvantaApp/WorkspaceManager.h"

class QScrollBar;
class QSlider;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;
class TimelineLanesView;
class TrackHeaderColumn;

class TimelinePanelView final : public QWidget {
    Q_OBJECT
public:
    TimelinePanelView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, EditingTool tool, QWidget* parent = nullptr);
    ~TimelinePanelView() override;

    void setTool(EditingTool tool);
    /// Points per second, clamped to 10 … 200.
    void setZoom(double pixelsPerSecond);
    double zoom() const;

    TimelineLanesView& lanes() { return *lanes_; }
    TrackHeaderColumn& headers() { return *headers_; }
    QScrollBar& scrollBar() { return *scrollBar_; }
    /// Scrolls the header column and the lanes' rows together when the tracks are taller than the panel.
    QScrollBar& verticalScrollBar() { return *verticalScrollBar_; }
    QSlider& zoomSlider() { return *zoomSlider_; }
    RepaintBridge& bridge() { return *bridge_; }
    RepaintBridge& playheadBridge() { return *playheadBridge_; }
    /// Width of the scrolling content at the current zoom and size.
    double contentWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshPlayhead();
    void watchModels();
    void updateScrollRange();
    void scrollBy(double dx);

    // Weak: a panel waiting for deletion after a layout change must not keep the engine alive, and its
    // last queued refresh must find nothing to do once the engine is gone.
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    TrackHeaderColumn* headers_;
    TimelineLanesView* lanes_;
    QScrollBar* scrollBar_;
    QScrollBar* verticalScrollBar_;
    QSlider* zoomSlider_;
    RepaintBridge* bridge_;
    RepaintBridge* playheadBridge_;
    std::size_t watchedTrackCount_ = static_cast<std::size_t>(-1);
};

}  // namespace OrvantaApp
