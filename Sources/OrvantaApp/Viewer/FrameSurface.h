#pragma once
// FrameSurface: a picture area fed by a media-layer VideoOutput. A repeating timer asks for a display
// pass; a pass takes a frame only when the output holds one not yet taken. Converting and scaling the frame
// to the size it is drawn at is done ahead by the player, where it makes the frame (the output's picture
// maker), so a pass only draws the picture; a frame without a picture of the size drawn now (made before a
// resize) is converted on the surface's own DisplayFrameWorker (never on the GUI thread), which
// keeps only the newest frame asked for; the finished picture comes back to the GUI thread and is drawn
// aspect-fit by its shown shape (its pixel aspect ratio applied): centred, black bars on the two sides it does
// not fill. Between new frames (paused, no player,
// before the first frame) the last picture stays. Playing, a picture ready only after the sound has gone more
// than two frames past its frame's start is dropped, never drawn that late (unless ten in a row were: a machine
// too busy for any picture in time still sees the picture move).
//
// GUI thread only; the output is filled by a player's presentation thread.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/VideoOutput.h"
#include "RenderEngine/DisplayFrameWorker.h"

namespace OrvantaApp {

/// Where a width × height picture lands, aspect-fit and centred, in a bounds of boundsWidth × boundsHeight:
/// scale s = min(boundsHeight ÷ height, boundsWidth ÷ width). Empty for a picture or bounds without area.
QRectF fittedPictureRect(double width, double height, double boundsWidth, double boundsHeight);

class FrameSurface : public QWidget {
    Q_OBJECT
public:
    FrameSurface(std::chrono::milliseconds interval, QWidget* parent = nullptr);
    /// Stops the timer and the conversion thread (a picture still being made is dropped).
    ~FrameSurface() override;

    const std::shared_ptr<Platform::Media::VideoOutput>& output() const { return output_; }
    /// Converts and draws `frame` now, on the calling thread (a picture still being made is dropped).
    void present(const Platform::Media::VideoFrame& frame);
    /// The frame drawn last, as delivered (empty before the first).
    const std::optional<Platform::Media::VideoFrame>& presentedFrame() const { return frame_; }
    /// Where the picture is drawn, in widget coordinates (empty before the first frame).
    QRectF pictureRect() const;
    /// The timer's passes so far, the new frames they took from the output, and the frames drawn so far.
    std::uint64_t tickCount() const { return ticks_; }
    std::uint64_t takenCount() const { return taken_; }
    std::uint64_t presentedCount() const { return presented_; }
    /// The new frames not drawn because the sound was already past them when their picture was ready.
    std::uint64_t droppedCount() const { return dropped_; }
    /// Stops the display timer (the surface then draws only through `present`).
    void stopTimer() { timer_.stop(); }

Q_SIGNALS:
    /// A newly taken frame is drawn (not a redraw at a new size).
    void framePresented();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// Runs at the start of every display pass (a surface that follows a player checks its attachment).
    virtual void beforeDisplayPass() {}

private:
    using Picture = RenderEngine::DisplayFrameWorker::Picture;
    void displayPass();
    /// The device pixels `frame` covers when drawn now; nothing while the surface has no area.
    std::optional<std::pair<int, int>> drawnSize(const Platform::Media::VideoFrame& frame) const;
    void updatePictureMaker();
    /// Asks the worker for `frame` at the size it is drawn at now.
    void requestPicture(const Platform::Media::VideoFrame& frame, bool newFrame);
    void show(Picture picture);

    std::shared_ptr<Platform::Media::VideoOutput> output_ = std::make_shared<Platform::Media::VideoOutput>();
    QTimer timer_;
    // Where the worker's pictures go: the surface, until it clears this (GUI thread only) as it goes.
    std::shared_ptr<FrameSurface*> receiver_ = std::make_shared<FrameSurface*>(this);
    std::unique_ptr<RenderEngine::DisplayFrameWorker> worker_;
    std::optional<Platform::Media::VideoFrame> frame_;
    std::optional<Platform::Media::VideoFrame> newest_;  // the frame of the newest picture asked for
    QImage image_;
    std::uint64_t requests_ = 0;  // pictures asked for; a picture older than the one shown is dropped
    std::uint64_t shownRequest_ = 0;
    std::uint64_t ticks_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t presented_ = 0;
    std::uint64_t dropped_ = 0;
    int droppedInARow_ = 0;
};

}  // namespace OrvantaApp
