#pragma once
// FrameSurface: a picture area fed by a media-layer VideoOutput. A repeating timer asks for a display
// pass; a pass draws only when the output holds a frame not yet taken. The frame is converted and scaled
// once, to the size it is drawn at, and drawn aspect-fit: centred, black bars on the two sides it does not
// fill. Between new frames (paused, no player, before the first frame) the last picture stays.
//
// GUI thread only; the output is filled by a player's presentation thread.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/VideoOutput.h"

namespace OrvantaApp {

/// Where a width × height picture lands, aspect-fit and centred, in a bounds of boundsWidth × boundsHeight:
/// scale s = min(boundsHeight ÷ height, boundsWidth ÷ width). Empty for a picture or bounds without area.
QRectF fittedPictureRect(double width, double height, double boundsWidth, double boundsHeight);

class FrameSurface : public QWidget {
    Q_OBJECT
public:
    FrameSurface(std::chrono::milliseconds interval, QWidget* parent = nullptr);
    ~FrameSurface() override;

    const std::shared_ptr<Platform::Media::VideoOutput>& output() const { return output_; }
    /// Draws `frame` now, as a display pass does with a new frame of the output.
    void present(const Platform::Media::VideoFrame& frame);
    /// The frame drawn last, as delivered (empty before the first).
    const std::optional<Platform::Media::VideoFrame>& presentedFrame() const { return frame_; }
    /// Where the picture is drawn, in widget coordinates (empty before the first frame).
    QRectF pictureRect() const;
    /// The timer's passes so far, and the frames drawn so far.
    std::uint64_t tickCount() const { return ticks_; }
    std::uint64_t presentedCount() const { return presented_; }
    /// Stops the display timer (the surface then draws only through `present`).
    void stopTimer() { timer_.stop(); }

Q_SIGNALS:
    void framePresented();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// Runs at the start of every display pass (a surface that follows a player checks its attachment).
    virtual void beforeDisplayPass() {}

private:
    void displayPass();
    void rebuildImage();

    std::shared_ptr<Platform::Media::VideoOutput> output_ = std::make_shared<Platform::Media::VideoOutput>();
    QTimer timer_;
    Platform::Media::FrameConverter converter_;
    std::optional<Platform::Media::VideoFrame> frame_;
    QImage image_;
    std::uint64_t ticks_ = 0;
    std::uint64_t presented_ = 0;
};

}  // namespace OrvantaApp
