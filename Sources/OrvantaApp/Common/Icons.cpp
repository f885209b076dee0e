/*
 * Draws the application's symbols as vector shapes, looked up by name in one static table of
 * drawer functions. icon() wraps a drawer in a QIconEngine, so that Qt can ask for the drawing at
 * the size and mode it needs; paintSymbol() runs the same drawer straight on the caller's painter.
 * Both go through draw(), which scales the painter to the grid, sets pen and brush, and restores
 * the painter afterwards. Drawers depend on that prepared state. An unknown name gives a null icon
 * or false.
 */
#include "OrvantaApp/Common/Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <string>

namespace OrvantaApp::Icons {

namespace {

// Every symbol is drawn on a 16 × 16 grid; the painter is scaled to the box before a drawer runs, with
// the pen (1.4 units wide, round caps) and the brush in the symbol's colour.
using Drawer = void (*)(QPainter&);

// The brush arrives set to the symbol's colour, so without NoBrush the frame would be a solid
// block. The restore gives the shapes drawn after it their fill back.
void frameRect(QPainter& p, QRectF r, qreal radius = 1.5) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// The pen is off so that the shape ends exactly at its points; a 1.4 unit outline would make it
// 0.7 larger all round.
void fillPolygon(QPainter& p, std::initializer_list<QPointF> points) {
    p.save();
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
    p.restore();
}

// The horizontal stroke is drawn in both cases, so false gives a minus sign in the lens and true
// completes it to a plus. The handle starts at (10, 10), just past the rim, which lies near 9.7 on
// the diagonal (6.5 + 4.5 × 0.71).
void magnifier(QPainter& p, bool plus) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.restore();
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    if (plus) p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
}

// The mouth of the speaker ends at x = 8, the centre that arc() draws around, so the waves open
// out from it.
void speaker(QPainter& p) { fillPolygon(p, {{1.5, 6}, {4, 6}, {8, 2.5}, {8, 13.5}, {4, 10}, {1.5, 10}}); }

void arc(QPainter& p, qreal radius) {
    p.save();
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc therefore runs from 50 degrees below the horizontal to 50 above it.
    p.drawArc(QRectF(8 - radius, 8 - radius, 2 * radius, 2 * radius), -50 * 16, 100 * 16);
    p.restore();
}

void film(QPainter& p) {
    frameRect(p, {2, 2.5, 12, 11});
    p.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 13.5));
    p.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 13.5));
    p.drawLine(QPointF(2, 8), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 8), QPointF(14, 8));
}

void video(QPainter& p) {
    frameRect(p, {1.5, 4, 9.5, 8}, 1.5);
    fillPolygon(p, {{11.5, 7}, {15, 4.5}, {15, 11.5}, {11.5, 9}});
}

// The table is built on the first call and never changes, so views of its keys stay valid while
// the program runs. std::less<> lets find take a string_view without building a string. Drawer is
// a plain function pointer, so a lambda added here must not capture anything.
const std::map<std::string, Drawer, std::less<>>& drawers() {
    static const std::map<std::string, Drawer, std::less<>> table{
        {"film", film},
        {"video", video},
        {"play.rectangle",
         [](QPainter& p) {
             frameRect(p, {1.5, 3, 13, 10});
             fillPolygon(p, {{6.5, 5.5}, {11, 8}, {6.5, 10.5}});
         }},
        {"paintpalette",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(1.5, 2, 13, 12));
             p.restore();
             // The restore above has brought the brush back, so these dots are filled while the
             // palette itself is only an outline.
             for (auto c : {QPointF(5, 6), QPointF(8, 4.5), QPointF(11, 6), QPointF(5.5, 10)}) p.drawEllipse(c, 1, 1);
         }},
        {"paintbrush",
         [](QPainter& p) {
             p.drawLine(QPointF(14, 2), QPointF(7, 9));
             fillPolygon(p, {{6, 8.5}, {8, 10.5}, {5, 14}, {2, 14}, {2, 12}});
         }},
        {"waveform",
         [](QPainter& p) {
             // Full bar lengths, each centred on y = 8: the bar of 11 reaches from 2.5 to 13.5.
             // Seven bars 2 units apart fill x = 2 to 14.
             const qreal heights[] = {2, 5, 9, 4, 11, 6, 3};
             for (int i = 0; i < 7; ++i)
                 p.drawLine(QPointF(2 + i * 2, 8 - heights[i] / 2), QPointF(2 + i * 2, 8 + heights[i] / 2));
         }},
        {"sparkles",
         [](QPainter& p) {
             // Tips and inner corners alternate around the centre (7, 7): the tips are 5.5 away,
             // the inner corners 1.3 in both directions. The small star repeats this around (12.5,
             // 12) with 2.5 and 0.7.
             fillPolygon(p, {{7, 1.5}, {8.3, 5.7}, {12.5, 7}, {8.3, 8.3}, {7, 12.5}, {5.7, 8.3}, {1.5, 7}, {5.7, 5.7}});
             fillPolygon(p, {{12.5, 9.5},
                             {13.2, 11.3},
                             {15, 12},
                             {13.2, 12.7},
                             {12.5, 14.5},
                             {11.8, 12.7},
                             {10, 12},
                             {11.8, 11.3}});
         }},
        {"square.and.arrow.up",
         [](QPainter& p) {
             // A polyline is never filled, so open paths like this one need no NoBrush, unlike
             // polygons, ellipses and painter paths.
             p.drawPolyline(QPolygonF({QPointF(5, 6.5), QPointF(2.5, 6.5), QPointF(2.5, 14), QPointF(13.5, 14),
                                       QPointF(13.5, 6.5), QPointF(11, 6.5)}));
             p.drawLine(QPointF(8, 10), QPointF(8, 1.5));
             p.drawPolyline(QPolygonF({QPointF(5, 4.5), QPointF(8, 1.5), QPointF(11, 4.5)}));
         }},
        {"checkmark.circle.fill",
         [](QPainter& p) {
             p.save();
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             p.restore();
             p.save();
             // The tick has a fixed white pen instead of the symbol's colour, in which it would
             // vanish against the disk. It has to be drawn after the disk.
             p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(5, 8.2), QPointF(7.2, 10.4), QPointF(11, 5.8)}));
             p.restore();
         }},
        {"exclamationmark.triangle.fill",
         [](QPainter& p) {
             fillPolygon(p, {{8, 1.5}, {15, 14}, {1, 14}});
             p.save();
             p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
             // With a round cap a point becomes a dot as wide as the pen, here 1.6 units.
             p.drawPoint(QPointF(8, 12));
             p.restore();
         }},
        {"arrow.up.doc",
         [](QPainter& p) {
             frameRect(p, {3, 1.5, 10, 13}, 1);
             p.drawLine(QPointF(8, 12), QPointF(8, 5));
             p.drawPolyline(QPolygonF({QPointF(5.5, 7.5), QPointF(8, 5), QPointF(10.5, 7.5)}));
         }},
        {"sidebar.left",
         [](QPainter& p) {
             frameRect(p, {1.5, 2.5, 13, 11});
             p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
         }},
        {"sidebar.right",
         [](QPainter& p) {
             frameRect(p, {1.5, 2.5, 13, 11});
             p.drawLine(QPointF(10, 2.5), QPointF(10, 13.5));
         }},
        {"uiwindow.split.2x1",
         [](QPainter& p) {
             frameRect(p, {1.5, 2.5, 13, 11});
             p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
             p.drawLine(QPointF(1.5, 5), QPointF(14.5, 5));
         }},
        {"rectangle.split.2x2",
         [](QPainter& p) {
             frameRect(p, {1.5, 2.5, 13, 11});
             p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
             p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
         }},
        {"photo.on.rectangle",
         [](QPainter& p) {
             frameRect(p, {1.5, 4, 11, 9.5}, 1);
             p.drawPolyline(
                 QPolygonF({QPointF(4, 4), QPointF(4, 1.8), QPointF(14.5, 1.8), QPointF(14.5, 11), QPointF(12.5, 11)}));
             fillPolygon(p, {{2.5, 12.5}, {6, 8}, {8, 10.5}, {9.5, 9}, {11.5, 12.5}});
         }},
        {"xmark.circle",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.restore();
             p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
             p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
         }},
        {"arrow.uturn.backward",
         [](QPainter& p) {
             QPainterPath path(QPointF(4, 6));
             path.lineTo(10, 6);
             // The arc starts at the top of its circle, (10.5, 6), and the negative span takes it
             // clockwise down the right side to (10.5, 13). arcTo joins it to the line before by
             // itself.
             path.arcTo(QRectF(7, 6, 7, 7), 90, -180);
             path.lineTo(6, 13);
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawPath(path);
             p.restore();
             p.drawPolyline(QPolygonF({QPointF(6.5, 3), QPointF(3.5, 6), QPointF(6.5, 9)}));
         }},
        {"gear",
         [](QPainter& p) {
             for (int i = 0; i < 8; ++i) {
                 // Saved and restored for each tooth, otherwise the shift to the centre and the
                 // rotation would pile up from one tooth to the next. Each tooth runs from the rim
                 // at 4.5 out to 6.8, and eight turns of 45 degrees close the circle.
                 p.save();
                 p.translate(8, 8);
                 p.rotate(i * 45);
                 p.drawLine(QPointF(0, 4.5), QPointF(0, 6.8));
                 p.restore();
             }
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
             p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
             p.restore();
         }},
        {"keyboard",
         [](QPainter& p) {
             frameRect(p, {1, 4, 14, 8.5}, 1.5);
             // The keys are points that the round cap turns into dots: five per row from x = 3.5
             // to 12.5, in rows at y = 6.5 and 8.5. The line below them is the space bar.
             for (int row = 0; row < 2; ++row)
                 for (int k = 0; k < 5; ++k) p.drawPoint(QPointF(3.5 + k * 2.25, 6.5 + row * 2));
             p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
         }},
        {"speaker.wave.2",
         [](QPainter& p) {
             speaker(p);
             arc(p, 3.5);
             arc(p, 6);
         }},
        {"speaker.slash.fill",
         [](QPainter& p) {
             speaker(p);
             p.drawLine(QPointF(2, 2), QPointF(14, 14));
         }},
        {"captions.bubble",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             QPainterPath path;
             path.addRoundedRect(QRectF(1.5, 2, 13, 9.5), 2, 2);
             p.drawPath(path);
             p.restore();
             // The tail starts at y = 11, above the bubble's lower edge at 11.5, so the two join
             // without a gap.
             fillPolygon(p, {{4, 11}, {7, 11}, {4, 14.5}});
             p.drawLine(QPointF(4, 5.5), QPointF(12, 5.5));
             p.drawLine(QPointF(4, 8), QPointF(10, 8));
         }},
        // The side panels: import, kinds of media, search, effect cards and the inspector's empty state.
        {"plus",
         [](QPainter& p) {
             p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
             p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
         }},
        {"plus.circle",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.restore();
             p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
             p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
         }},
        {"doc",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawPolygon(
                 QPolygonF({QPointF(3, 1.5), QPointF(10, 1.5), QPointF(13, 4.5), QPointF(13, 14.5), QPointF(3, 14.5)}));
             p.restore();
             p.drawPolyline(QPolygonF({QPointF(10, 1.5), QPointF(10, 4.5), QPointF(13, 4.5)}));
         }},
        {"photo.on.rectangle.angled",
         [](QPainter& p) {
             p.save();
             // Moving the centre to the origin and back makes the picture turn about (8, 8);
             // rotate alone would swing it around the top left corner. A negative angle turns
             // counter-clockwise on screen. The sheet behind is drawn after the restore, with
             // points that are already slanted.
             p.translate(8, 8);
             p.rotate(-8);
             p.translate(-8, -8);
             frameRect(p, {1.5, 4, 11, 9.5}, 1);
             fillPolygon(p, {{2.5, 12.5}, {6, 8}, {8, 10.5}, {9.5, 9}, {11.5, 12.5}});
             p.restore();
             p.drawPolyline(QPolygonF(
                 {QPointF(4, 3.5), QPointF(5, 1.5), QPointF(14.5, 3), QPointF(13.5, 11.5), QPointF(12.8, 11.4)}));
         }},
        {"magnifyingglass", [](QPainter& p) { magnifier(p, false); }},
        {"xmark.circle.fill",
         [](QPainter& p) {
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             // The strokes now erase the disk instead of painting on it, which leaves a
             // transparent cross in a pixmap. The mode is not put back here; the restore in draw()
             // does that.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
             p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
         }},
        {"chevron.down",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(8, 10.5), QPointF(12.5, 6)}));
         }},
        {"chevron.right",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(10.5, 8), QPointF(6, 12.5)}));
         }},
        {"trash",
         [](QPainter& p) {
             p.drawLine(QPointF(2, 4), QPointF(14, 4));
             p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(6, 2), QPointF(10, 2), QPointF(10, 4)}));
             p.save();
             // A polygon is closed and would be filled, and the two ribs below, in the same
             // colour, could not be seen in it.
             p.setBrush(Qt::NoBrush);
             p.drawPolygon(QPolygonF({QPointF(3.5, 4), QPointF(12.5, 4), QPointF(11.5, 14.5), QPointF(4.5, 14.5)}));
             p.restore();
             p.drawLine(QPointF(6.5, 6.5), QPointF(6.8, 12));
             p.drawLine(QPointF(9.5, 6.5), QPointF(9.2, 12));
         }},
        {"point.3.connected.trianglepath.dotted",
         [](QPainter& p) {
             p.save();
             // The dotted style goes on a copy of the current pen, which keeps its colour and
             // width. The nodes follow after the restore, with solid outlines, and cover the
             // corners of the dotted line.
             QPen dotted = p.pen();
             dotted.setStyle(Qt::DotLine);
             p.setPen(dotted);
             p.drawPolyline(QPolygonF({QPointF(3, 12.5), QPointF(8, 3.5), QPointF(13, 12.5)}));
             p.restore();
             for (const QPointF centre : {QPointF(3, 12.5), QPointF(8, 3.5), QPointF(13, 12.5)})
                 p.drawEllipse(centre, 2, 2);
         }},
        {"square.dashed",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             auto pen = p.pen();
             // Dash lengths count in pen widths: at 1.4 units a dash is 2.8 long and a gap 2.24.
             // The flat cap matters, since round caps would lengthen each dash by 0.7 at both ends
             // and narrow the gap to 0.84.
             pen.setDashPattern({2, 1.6});
             pen.setCapStyle(Qt::FlatCap);
             p.setPen(pen);
             p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.5, 1.5);
             p.restore();
         }},
        {"lock.fill",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             // The upper half of the ellipse ends at y = 5.5 on both sides, where the two lines
             // take over. They run to 7.5, below the top of the body at 7, so the shackle meets
             // the body.
             p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
             p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
             p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
             p.restore();
             p.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1.5, 1.5);
         }},
        {"minus.magnifyingglass", [](QPainter& p) { magnifier(p, false); }},
        {"plus.magnifyingglass", [](QPainter& p) { magnifier(p, true); }},
        {"arrow.up.left.and.arrow.down.right",
         [](QPainter& p) {
             p.drawLine(QPointF(3, 3), QPointF(13, 13));
             p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(3, 3), QPointF(7.5, 3)}));
             p.drawPolyline(QPolygonF({QPointF(13, 8.5), QPointF(13, 13), QPointF(8.5, 13)}));
         }},
        {"scissors",
         [](QPainter& p) {
             p.save();
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(4, 12), 2.3, 2.3);
             p.drawEllipse(QPointF(12, 12), 2.3, 2.3);
             p.restore();
             // The blades mirror each other about x = 8 and cross there. Each starts on the rim of
             // its ring: (5.6, 10.3) is about 2.3 from the centre (4, 12).
             p.drawLine(QPointF(5.6, 10.3), QPointF(12, 1.5));
             p.drawLine(QPointF(10.4, 10.3), QPointF(4, 1.5));
         }},
        {"trim.edit.point",  // two clip edges meeting, as "]["
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(1.5, 3), QPointF(6, 3), QPointF(6, 13), QPointF(1.5, 13)}));
             p.drawPolyline(QPolygonF({QPointF(14.5, 3), QPointF(10, 3), QPointF(10, 13), QPointF(14.5, 13)}));
         }},
        {"magnet",
         [](QPainter& p) {
             QPainterPath path(QPointF(3, 2));
             path.lineTo(3, 9);
             // From the left end of the circle, (3, 9), the positive span runs counter-clockwise
             // through the bottom to (13, 9), below the right arm.
             path.arcTo(QRectF(3, 4, 10, 10), 180, 180);
             path.lineTo(13, 2);
             QPen pen = p.pen();
             pen.setWidthF(2.6);
             pen.setCapStyle(Qt::FlatCap);
             p.save();
             p.setPen(pen);
             p.setBrush(Qt::NoBrush);
             p.drawPath(path);
             p.restore();
             p.save();
             p.setPen(Qt::NoPen);
             // The ends of both arms are covered with the palette's base colour. The patches are 3
             // units wide, enough for the 2.6 unit pen, which spans x = 1.7 to 4.3 on the left
             // arm, and must come after the path.
             p.setBrush(QApplication::palette().color(QPalette::Base));
             p.drawRect(QRectF(1.5, 2, 3, 1.6));
             p.drawRect(QRectF(11.5, 2, 3, 1.6));
             p.restore();
         }},
        {"plus.rectangle.on.rectangle",
         [](QPainter& p) {
             frameRect(p, {4.5, 1.5, 10, 10}, 1.5);
             // Only the left and bottom edges of the rear sheet are drawn, because the front frame
             // is not filled and would let the others show through.
             p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(1.5, 14.5), QPointF(11.5, 14.5)}));
             p.drawLine(QPointF(9.5, 4), QPointF(9.5, 9));
             p.drawLine(QPointF(7, 6.5), QPointF(12, 6.5));
         }},
        {"diamond.fill",
         [](QPainter& p) {
             fillPolygon(p, {{8, 1.5}, {13.5, 8}, {8, 14.5}, {2.5, 8}});
         }},
        {"play.fill",
         [](QPainter& p) {
             fillPolygon(p, {{4, 2}, {14, 8}, {4, 14}});
         }},
        {"pause.fill",
         [](QPainter& p) {
             p.save();
             // Without a pen the bars are exactly 3 units wide, with a gap of 3 between them.
             p.setPen(Qt::NoPen);
             p.drawRect(QRectF(3.5, 2.5, 3, 11));
             p.drawRect(QRectF(9.5, 2.5, 3, 11));
             p.restore();
         }},
        {"stop.fill",
         [](QPainter& p) {
             p.save();
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(QRectF(3, 3, 10, 10), 1.5, 1.5);
             p.restore();
         }},
        {"backward.frame.fill",
         [](QPainter& p) {
             fillPolygon(p, {{13, 2.5}, {5.5, 8}, {13, 13.5}});
             p.drawLine(QPointF(3.5, 3), QPointF(3.5, 13));
         }},
        {"forward.frame.fill",
         [](QPainter& p) {
             // The mirror image of the backward symbol about x = 8: 13 becomes 3 and 5.5 becomes
             // 10.5. Keep the two in step when changing either.
             fillPolygon(p, {{3, 2.5}, {10.5, 8}, {3, 13.5}});
             p.drawLine(QPointF(12.5, 3), QPointF(12.5, 13));
         }},
    };
    return table;
}

// Fits the grid into the largest centred square of the box. A 40 × 20 box at the origin gives side
// 20, a shift of (10, 0) and a scale of 1.25, so the pen comes out 1.75 wide. The shift must come
// before the scale, as it is in the caller's units.
void draw(QPainter& painter, Drawer drawer, const QRectF& box, const QColor& color) {
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 16, side / 16);
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(color);
    drawer(painter);
    painter.restore();
}

// Draws the symbol at whatever size Qt asks, in the palette colour of the icon's mode.
class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(Drawer drawer) : drawer_(drawer) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The palette is read at each paint and not stored, so a changed theme shows at the next
        // repaint. Active icons use the same colour as normal ones.
        const auto palette = QApplication::palette();
        QColor color = palette.color(QPalette::WindowText);
        if (mode == QIcon::Disabled) color = palette.color(QPalette::Disabled, QPalette::WindowText);
        if (mode == QIcon::Selected) color = palette.color(QPalette::HighlightedText);
        // One unit stays free on each side, so a 16 × 16 icon is drawn in 14 × 14.
        draw(*painter, drawer_, QRectF(rect).adjusted(1, 1, -1, -1), color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        // A new pixmap has undefined content. The transparent fill gives it an empty background,
        // and the alpha that the erased cross of "xmark.circle.fill" needs.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }
    // The caller owns the copy. Only a function pointer is copied, so the engines share nothing
    // that must be freed.
    QIconEngine* clone() const override { return new SymbolIconEngine(drawer_); }

private:
    Drawer drawer_;
};

}  // namespace

QIcon icon(std::string_view name) {
    const auto found = drawers().find(name);
    if (found == drawers().end()) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(found->second));
}

// Uses the caller's colour and the whole box, without the palette or the margin of the icon
// engine. False means that nothing was drawn, so the caller can fall back to something else.
bool paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
    const auto found = drawers().find(name);
    if (found == drawers().end()) return false;
    draw(painter, found->second, box, color);
    return true;
}

bool contains(std::string_view name) { return drawers().find(name) != drawers().end(); }

// Names come in the map's sorted order, not in the order written in the table. The views point at
// the table's keys, so they stay valid after the vector is gone.
std::vector<std::string_view> names() {
    std::vector<std::string_view> all;
    for (const auto& [name, drawer] : drawers()) all.emplace_back(name);
    return all;
}

}  // namespace OrvantaApp::Icons

namespace OrvantaApp {
// The temporary string lives until icon() returns, which is long enough: the icon keeps the
// drawer, not the name.
QIcon appIcon(const QString& name) { return Icons::icon(name.toStdString()); }
}  // namespace OrvantaApp
