#include "OrvantaApp/Viewer/FrameSurface.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Platform/Core/Log.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "RenderEngine/DisplayFrame.h"

namespace OrvantaApp {

namespace {

// The image of a converted frame; it shares the frame's bytes, which it keeps alive.
QImage imageOf(const Platform::Media::VideoFrame& shown, double ratio) {
    auto* held = new Platform::Media::VideoFrame(shown);
    const auto& plane = held->plane(0);
    QImage image(
        plane.data, held->width(), held->height(), plane.stride, QImage::Format_RGB32,
        [](void* frame) { delete static_cast<Platform::Media::VideoFrame*>(frame); }, held);
    image.setDevicePixelRatio(ratio);
    return image;
}

// How wide a frame is shown: its pixels need not be square.
double shownWidth(const Platform::Media::VideoFrame& frame) {
    return frame.pixelAspect > 0 && std::isfinite(frame.pixelAspect) ? frame.width() * frame.pixelAspect
                                                                     : frame.width();
}

// Playing at up to twice normal speed, a picture is late when the time its output runs at has gone more than two
// frames past the frame's start by the time it could be drawn: it is dropped rather than drawn that far behind
// the sound. (Dropping every picture past its frame's end would leave a loaded machine, whose conversion takes
// longer than a frame, with no picture at all.) Paused (the time holds) and shuttling nothing is late.
bool isLate(const Platform::Media::VideoFrame& frame, const Platform::Media::VideoOutput& output) {
    const auto now = std::chrono::steady_clock::now();
    const Platform::Core::MediaTime at = output.itemTime(now);
    const Platform::Core::MediaTime secondBefore = output.itemTime(now - std::chrono::seconds(1));
    if (!at.isNumeric() || !secondBefore.isNumeric() || !frame.time.isNumeric() || !frame.duration.isNumeric())
        return false;
    const double rate = Platform::Media::toSeconds(at) - Platform::Media::toSeconds(secondBefore);
    if (!(rate > 0) || rate > 2) return false;
    const double duration = Platform::Media::toSeconds(frame.duration);
    return duration > 0 && Platform::Media::toSeconds(at) - Platform::Media::toSeconds(frame.time) > 2 * duration;
}

// The device pixels a frame covers when drawn in a bounds of the given size (logical pixels); nothing while the
// bounds have no area.
std::optional<std::pair<int, int>> drawnSizeIn(const Platform::Media::VideoFrame& frame, double boundsWidth,
                                               double boundsHeight, double ratio) {
    const QRectF target = fittedPictureRect(shownWidth(frame), frame.height(), boundsWidth, boundsHeight);
    if (target.isEmpty()) return std::nullopt;
    return std::pair{std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                     std::max(1, static_cast<int>(std::lround(target.height() * ratio)))};
}

// At 30 fps about three pictures a second still move when none comes in time.
constexpr int maxDroppedInARow = 10;

}  // namespace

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
    // Pictures come back to the GUI thread as queued calls; one arriving after the surface went finds
    // the receiver cleared and is dropped.
    worker_ = std::make_unique<RenderEngine::DisplayFrameWorker>([receiver = receiver_](Picture picture) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, picture = std::move(picture)]() mutable {
                if (*receiver) (*receiver)->show(std::move(picture));
            },
            Qt::QueuedConnection);
    });
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { displayPass(); });
    timer_.start();
    updatePictureMaker();
}

FrameSurface::~FrameSurface() {
    timer_.stop();
    *receiver_ = nullptr;
    worker_.reset();
}

void FrameSurface::displayPass() {
    ++ticks_;
    beforeDisplayPass();
    const auto now = output_->itemTimeNow();
    if (!output_->hasNewFrame(now)) return;
    std::optional<Platform::Media::VideoFrame> made;
    auto frame = output_->copyFrame(now, nullptr, &made);
    if (!frame || frame->isEmpty() || frame->width() <= 0 || frame->height() <= 0) return;
    ++taken_;
    const auto size = drawnSize(*frame);
    if (made && size && made->width() == size->first && made->height() == size->second) {
        worker_->dropPending();
        newest_ = frame;
        show({std::move(*frame), std::move(*made), ++requests_, true});
        return;
    }
    requestPicture(*frame, true);
}

QRectF FrameSurface::pictureRect() const {
    if (!frame_) return {};
    return fittedPictureRect(shownWidth(*frame_), frame_->height(), width(), height());
}

std::optional<std::pair<int, int>> FrameSurface::drawnSize(const Platform::Media::VideoFrame& frame) const {
    return drawnSizeIn(frame, width(), height(), devicePixelRatioF());
}

// The player makes each frame's picture at the size it is drawn at now, ahead of the frame's time on its own
// threads; a pass then draws it as it comes. After a resize, frames made before it come with pictures of the old
// maker, which the output does not hand over: the surface's worker makes those.
void FrameSurface::updatePictureMaker() {
    const double boundsWidth = width(), boundsHeight = height(), ratio = devicePixelRatioF();
    output_->setPictureMaker(std::make_shared<const Platform::Media::PictureMaker>(
        [boundsWidth, boundsHeight, ratio](const Platform::Media::VideoFrame& frame) {
            const auto size = drawnSizeIn(frame, boundsWidth, boundsHeight, ratio);
            if (!size) throw std::invalid_argument("the surface has no area");
            thread_local Platform::Media::FrameConverter converter(RenderEngine::displayResampling);
            return RenderEngine::displayFrame(frame, size->first, size->second, converter);
        }));
}

void FrameSurface::requestPicture(const Platform::Media::VideoFrame& frame, bool newFrame) {
    newest_ = frame;
    if (const auto size = drawnSize(frame)) worker_->request({frame, size->first, size->second, ++requests_, newFrame});
}

void FrameSurface::present(const Platform::Media::VideoFrame& frame) {
    if (frame.isEmpty() || frame.width() <= 0 || frame.height() <= 0) return;
    worker_->dropPending();
    newest_ = frame;
    Picture picture{frame, {}, ++requests_, true};
    if (const auto size = drawnSize(frame)) {
        try {
            Platform::Media::FrameConverter converter(RenderEngine::displayResampling);
            picture.shown = RenderEngine::displayFrame(frame, size->first, size->second, converter);
        } catch (const std::exception& error) {
            Platform::Core::Log::line("[Viewer] ", std::string("Cannot show a frame: ") + error.what());
            return;
        }
    }
    show(std::move(picture));
}

// Pictures come in the order they were asked for; one older than the picture shown (a `present` came
// between) is dropped.
void FrameSurface::show(Picture picture) {
    if (picture.number < shownRequest_) return;
    // A machine too busy to make any picture in time would otherwise freeze the picture: after a run of late
    // ones, one is drawn, so the picture still moves.
    if (picture.newFrame && isLate(picture.frame, *output_) && droppedInARow_ < maxDroppedInARow) {
        ++dropped_;
        ++droppedInARow_;
        return;
    }
    if (picture.newFrame) droppedInARow_ = 0;
    shownRequest_ = picture.number;
    frame_ = std::move(picture.frame);
    image_ = picture.shown.isEmpty() ? QImage() : imageOf(picture.shown, devicePixelRatioF());
    // A new frame is painted now, not from a later turn of a busy event loop: it was found in time just above.
    if (picture.newFrame) repaint();
    else update();
    if (!picture.newFrame) return;
    ++presented_;
    Q_EMIT framePresented();
}

void FrameSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePictureMaker();
    if (newest_) requestPicture(*newest_, false);
}

// The picture is drawn at its own size; after a resize, until the picture of the new size comes, the old
// one is stretched over the new place.
void FrameSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull()) return;
    const QRectF target = pictureRect();
    const QSizeF drawn = QSizeF(image_.size()) / image_.devicePixelRatio();
    if (std::abs(drawn.width() - target.width()) <= 1 && std::abs(drawn.height() - target.height()) <= 1)
        painter.drawImage(target.topLeft(), image_);
    else painter.drawImage(target, image_);
}

}  // namespace OrvantaApp
