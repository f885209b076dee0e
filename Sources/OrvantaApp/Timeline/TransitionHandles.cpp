/*
 * Finds the edit points of a track, where one clip ends exactly as the next begins, and lays out,
 * describes and paints a handle for each: a diamond, with a bar when a transition sits on the cut.
 * handles() works out the geometry in view coordinates and paint() draws from that result. During
 * a drag handles() stretches the bar by the drag's dx and the model stays as it is;
 * draggedDuration() turns such a dx into a length and setDuration() sends a length to the engine.
 * Both tasks pass the engine's answer to showRefusal().
 */
#include "OrvantaApp/Timeline/TransitionHandles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaApp/Common/EditRefusals.h"

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Timeline/TimelinePainter.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::TransitionHandles {

namespace {

namespace TM = TimeMapping;
using EffectsEngine::TransitionType;
constexpr double diamondSize = 10;

}  // namespace

// Asks for a dissolve of one second. The parameters are taken by value because a coroutine keeps
// its own copies across co_await, while references could outlive what they refer to; the shared
// pointer also holds the engine until the task ends.
Platform::Core::Task<> addCrossDissolve(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clipA,
                                        Platform::Core::Uuid clipB) {
    auto adding = engine->transitions().addTransition(clipA, clipB, "crossDissolve", CoreMediaPlus::Rational(1, 1));
    co_await showRefusal(engine, std::move(adding), "transition not added: ");
}

CoreMediaPlus::Rational draggedDuration(const EffectsEngine::TransitionInstance& transition, double dx, double zoom,
                                        const CoreMediaPlus::Rational& frameRate) {
    using CoreMediaPlus::Rational;
    // The rate is inverted on the next line, so a missing, zero or negative one is replaced by 24
    // frames per second.
    const Rational rate = frameRate.isValid() && frameRate > Rational::zero() ? frameRate : Rational(24, 1);
    // One frame is the inverse of the rate: 30000/1001 gives 1001/30000 of a second.
    const Rational frame(rate.denominator(), rate.numerator());
    // Zoom is in points per second, so dx 20 at zoom 40 adds half a second. A transition without a
    // valid length counts from 0.
    const double seconds = (transition.duration().isValid() ? transition.duration().seconds() : 0.0) + dx / zoom;
    const Rational duration = std::isfinite(seconds) ? Rational::fromSeconds(seconds, 600) : Rational::invalid();
    // One frame is the shortest result. One second dragged by −60 points at zoom 40 would come to
    // −0.5 seconds and ends up as one frame, as does a sum that is not finite.
    return duration.isValid() && duration >= frame ? duration : frame;
}

// Sends the length as it is given; the lower limit of one frame is applied in draggedDuration().
Platform::Core::Task<> setDuration(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid transitionID,
                                   CoreMediaPlus::Rational duration) {
    auto changing = engine->transitions().setTransitionDuration(transitionID, duration);
    co_await showRefusal(engine, std::move(changing), "transition length not changed: ");
}

std::vector<Handle> handles(const OrvantaAPI::OrvantaEngine& engine, const Platform::Core::Uuid& trackID, double zoom,
                            double scrollX, double viewWidth, double top, const std::optional<Drag>& drag) {
    std::vector<Handle> result;
    // The edit points whose cut lies within a view's width each side of the view (a second more each side,
    // so that both clips of each are listed, next to each other as on the track).
    const auto clips = TimelinePainter::clipsReaching(engine.timeline(), trackID, (scrollX - viewWidth) / zoom - 1,
                                                      (scrollX + 2 * viewWidth) / zoom + 1);
    const double middle = top + TimelineLayout::trackHeight / 2.0;
    for (std::size_t i = 0; i + 1 < clips.size(); ++i) {
        const auto& a = *clips[i];
        const auto& b = *clips[i + 1];
        // The times are compared exactly, so the smallest gap or overlap between two clips means
        // no handle.
        if (a.endTime() != b.startTime()) continue;
        const double cut = TM::xForTime(a.endTime(), zoom) - scrollX;
        if (cut < -viewWidth || cut > 2 * viewWidth) continue;  // the bar of a long transition may reach in
        // The transition is looked up by the pair in track order, left clip first. Without one,
        // the bar stays an empty rectangle.
        Handle handle{a.id(), b.id(), engine.transitions().transition(a.id(), b.id()), {}, {}};
        // With no transition the diamond stands just right of the cut, its left tip touching it.
        double diamondCentre = cut + diamondSize / 2;
        if (handle.transition) {
            const auto& length = handle.transition->duration();
            const double width = length.isValid() ? length.seconds() * zoom : 0;
            // The left clip alone identifies the dragged handle, since a clip has one following
            // neighbour in this list.
            const double dx = drag && drag->clipA == a.id() ? drag->dx : 0;
            // The bar is centred on the cut by its stored length, and a drag moves only its right
            // edge and the diamond on it. One second at zoom 40 with the cut at 200 starts at 180;
            // dx 20 makes it 60 wide and puts the diamond's centre at 240.
            const double left = cut - width / 2;
            // At least 4 points wide, so a very short transition, or one dragged past its start,
            // can still be seen.
            const double shown = std::max(4.0, width + dx);
            handle.bar = QRectF(left, top + 5, shown, TimelineLayout::trackHeight - 10);
            diamondCentre = left + shown;
        }
        // The rectangle is 12 points wide, a little more than the 10 point diamond that paint()
        // draws around its centre.
        handle.diamond = QRectF(diamondCentre - 6, middle - 6, 12, 12);
        if (handle.diamond.right() < 0 && handle.bar.right() < 0) continue;
        if (handle.diamond.left() > viewWidth && handle.bar.left() > viewWidth) continue;
        result.push_back(std::move(handle));
    }
    return result;
}

// Short names for the hover plate and the help text. A kind outside the list gives an empty
// string.
QString kindName(const TransitionType& type) {
    switch (type.kind()) {
    case TransitionType::Kind::wipe:
        return QStringLiteral("Wipe");
    case TransitionType::Kind::push:
        return QStringLiteral("Push");
    case TransitionType::Kind::slide:
        return QStringLiteral("Slide");
    case TransitionType::Kind::crossDissolve:
        return QStringLiteral("Dissolve");
    case TransitionType::Kind::dipToBlack:
        return QStringLiteral("Dip Black");
    case TransitionType::Kind::dipToWhite:
        return QStringLiteral("Dip White");
    }
    return {};
}

// The colours are opaque; paint() sets the transparency of the bar. A kind outside the list is
// white.
QColor kindColor(const TransitionType& type) {
    switch (type.kind()) {
    case TransitionType::Kind::wipe:
        return QColor(50, 173, 230);  // cyan
    case TransitionType::Kind::push:
        return QColor(175, 82, 222);  // purple
    case TransitionType::Kind::slide:
        return QColor(0, 199, 190);  // mint
    case TransitionType::Kind::crossDissolve:
        return QColor(255, 149, 0);  // orange
    case TransitionType::Kind::dipToBlack:
        return QColor(142, 142, 147);  // grey
    case TransitionType::Kind::dipToWhite:
        return Qt::white;
    }
    return Qt::white;
}

QString helpText(const std::optional<EffectsEngine::TransitionInstance>& transition) {
    if (!transition) return QStringLiteral("Edit point \u2014 double-click to add transition");
    const auto& length = transition->duration();
    char seconds[48];
    // Two decimals, as in "Dissolve (0.50s)"; an invalid length reads 0.00s. snprintf() keeps the
    // text within the buffer.
    std::snprintf(seconds, sizeof seconds, "%.2fs", length.isValid() ? length.seconds() : 0.0);
    return kindName(transition->type()) + " (" + QString::fromLatin1(seconds) + ")";
}

void paint(QPainter& painter, const Handle& handle, bool dragging, bool hovered) {
    // Pen, brush, font and render hints are changed below, so the caller's painter state is saved
    // and put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (handle.transition) {
        QColor fill = kindColor(handle.transition->type());
        fill.setAlphaF(hovered ? 0.5f : 0.3f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(handle.bar, 2, 2);
        if (hovered) {
            // The kind's name on its bar, white on a dark plate so it reads over any clip.
            QFont font = painter.font();
            font.setPointSizeF(7.5);
            painter.setFont(font);
            const QString name = kindName(handle.transition->type());
            const QFontMetricsF metrics(font);
            // The 6 extra points leave 3 on each side of the name. The plate is centred on the bar
            // and may be wider than it.
            const double width = metrics.horizontalAdvance(name) + 6;
            const QRectF plate(handle.bar.center().x() - width / 2, handle.bar.top() + 1, width, metrics.height());
            painter.setBrush(QColor(0, 0, 0, 170));
            painter.drawRoundedRect(plate, 2, 2);
            painter.setPen(Qt::white);
            painter.drawText(plate, Qt::AlignCenter, name);
        }
    }
    // The first match wins: a drag shows yellow even under the pointer, hovering shows white, and
    // at rest orange marks a transition and faint white a bare edit point.
    const QColor colour = dragging            ? QColor(255, 204, 0)
                          : hovered           ? QColor(255, 255, 255)
                          : handle.transition ? QColor(255, 149, 0)
                                              : QColor(255, 255, 255, 128);
    const QPointF c = handle.diamond.center();
    const double r = diamondSize / 2;
    const QPolygonF shape(
        {QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()), QPointF(c.x(), c.y() + r), QPointF(c.x() - r, c.y())});
    painter.setPen(QPen(colour, 1.5));
    // Filled when a transition exists, outlined when the edit point is still free.
    painter.setBrush(handle.transition ? QBrush(colour) : QBrush(Qt::NoBrush));
    painter.drawPolygon(shape);
    painter.restore();
}

}  // namespace OrvantaApp::TransitionHandles
