#include "OrvantaApp/Viewer/FrameSurface.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "Platform/Core/Log.h"
#include "RenderEngine/DisplayFrame.h"

namespace OrvantaApp {

QRectF fittedPictureRect(double width, double height, double boundsWidth, double boundsHeight) {
    if (!(width > 0) || !(height > 0) || !(boundsWidth > 0) || !(boundsHeight > 0)) return {};
    const double scale = std::min(boundsHeight / height, boundsWidth / width);
    const double w = width * scale;
    const double h = height * scale;
    return QRectF((boundsWidth - w) / 2, (boundsHeight - h) / 2, w, h);
}

FrameSurface::FrameSurface(std::chrono::milliseconds interval, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { displayPass(); });
    timer_.start();
}

FrameSurface::~FrameSurface() { timer_.stop(); }

void FrameSurface::displayPass() {
    ++ticks_;
    beforeDisplayPass();
    const auto now = output_->itemTimeNow();
    if (!output_->hasNewFrame(now)) return;
    if (auto frame = output_->copyFrame(now)) present(*frame);
}

QRectF FrameSurface::pictureRect() const {
    if (!frame_) return {};
    return fittedPictureRect(frame_->width(), frame_->height(), width(), height());
}

void FrameSurface::present(const Platform::Media::VideoFrame& frame) {
    if (frame.isEmpty() || frame.width() <= 0 || frame.height() <= 0) return;
    frame_ = frame;
    ++presented_;
    rebuildImage();
    update();
    Q_EMIT framePresented();
}

void FrameSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuildImage();
}

// Converts and scales the frame once to the device pixels it covers; painting then only copies.
void FrameSurface::rebuildImage() {
    image_ = QImage();
    const QRectF target = pictureRect();
    if (!frame_ || target.isEmpty()) return;
    const double ratio = devicePixelRatioF();
    const int w = std::max(1, static_cast<int>(std::lround(target.width() * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(target.height() * ratio)));
    try {
        const auto shown = RenderEngine::displayFrame(*frame_, w, h, converter_);
        const auto& plane = shown.plane(0);
        image_ = QImage(plane.data, shown.width(), shown.height(), plane.stride, QImage::Format_RGB32).copy();
        image_.setDevicePixelRatio(ratio);
    } catch (const std::exception& error) {
        Platform::Core::Log::line("[Viewer] ", std::string("Cannot show a frame: ") + error.what());
    }
}

void FrameSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) painter.drawImage(pictureRect().topLeft(), image_);
}

}  // namespace OrvantaApp
