/*
 * Turns subtitle tracks into text boxes drawn over a picture. activeCues() gathers the cues at one
 * time, signature() reduces such a list to a string for comparing, and paint() draws it. Margins
 * and font sizes follow the picture's height, so text keeps its proportion to the frame. Nothing
 * is kept between calls: how cues stack is worked out anew in each paint().
 */
#include "OrvantaApp/Viewer/SubtitleOverlay.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp::SubtitleOverlay {

namespace {

constexpr double referenceLines = 1080.0;
constexpr double marginFraction = 0.05;  // of the picture's height, from its edge

QColor colour(const TimelineKit::SubtitleColor& c) {
    // Tests for a finite value before clamping, because std::clamp would hand a NaN through
    // unchanged. A NaN or infinite channel becomes 0, and 1.7 becomes 1.
    const auto unit = [](double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(c.r)), static_cast<float>(unit(c.g)), static_cast<float>(unit(c.b)),
                            static_cast<float>(unit(c.a)));
}

Qt::Alignment horizontal(TimelineKit::SubtitleAlignment alignment) {
    switch (alignment) {
    case TimelineKit::SubtitleAlignment::left:
        return Qt::AlignLeft;
    case TimelineKit::SubtitleAlignment::right:
        return Qt::AlignRight;
    case TimelineKit::SubtitleAlignment::center:
        break;
    }
    return Qt::AlignHCenter;
}

}  // namespace

std::vector<TimelineKit::SubtitleCue> activeCues(const TimelineKit::TimelineModel& timeline,
                                                 const CoreMediaPlus::Rational& time) {
    std::vector<TimelineKit::SubtitleCue> cues;
    if (!time.isValid()) return cues;
    for (const auto& track : timeline.subtitleTracks())
        if (!track->isMuted())
            if (auto cue = track->cue(time)) cues.push_back(std::move(*cue));
    return cues;
}

QString signature(const std::vector<TimelineKit::SubtitleCue>& cues) {
    QString text;
    // The control characters 0x1f and 0x1e keep id and text, and one cue and the next, from
    // running together.
    for (const auto& cue : cues) text += QString::fromStdString(cue.id.string() + "\x1f" + cue.text + "\x1e");
    return text;
}

void paint(QPainter& painter, const QRectF& picture, const std::vector<TimelineKit::SubtitleCue>& cues) {
    if (picture.isEmpty() || cues.empty()) return;
    // A picture 540 high gives scale 0.5 and margin 27, so a 24-point cue is drawn at 12 points.
    const double scale = picture.height() / referenceLines;
    const double margin = picture.height() * marginFraction;
    // How far each placement is taken already, from its edge (the centre grows downwards).
    std::map<TimelineKit::SubtitlePosition, double> used;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const auto& cue : cues) {
        const auto& style = cue.style;
        QFont font(QString::fromStdString(style.fontName));
        // A size that is not finite counts as 24, and the floor of 1 keeps the size positive, as
        // QFont requires.
        font.setPointSizeF(std::max(1.0, (std::isfinite(style.fontSize) ? style.fontSize : 24.0) * scale));
        font.setBold(style.isBold);
        font.setItalic(style.isItalic);
        const QString text = QString::fromStdString(cue.text);
        const QFontMetricsF metrics(font);
        const QRectF room = picture.adjusted(margin, 0, -margin, 0);
        const int flags = static_cast<int>(horizontal(style.alignment)) | Qt::TextWordWrap;
        QRectF box = metrics.boundingRect(room, flags, text);
        const double pad = metrics.height() * 0.2;
        box.adjust(-pad, -pad / 2, pad, pad / 2);
        // A reference into the map, so the addition below reaches the next cue at the same
        // position; the first one starts from 0.
        double& taken = used[style.position];
        double top = 0;
        switch (style.position) {
        case TimelineKit::SubtitlePosition::top:
            top = picture.top() + margin + taken;
            break;
        case TimelineKit::SubtitlePosition::center:
            top = picture.center().y() - box.height() / 2 + taken;
            break;
        case TimelineKit::SubtitlePosition::bottom:
            top = picture.bottom() - margin - taken - box.height();
            break;
        }
        // With a margin of 27, a first bottom box 20 high and a pad of 3, taken becomes 23 and the
        // next box ends 50 above the picture's bottom.
        taken += box.height() + pad;
        box.moveTop(top);
        if (style.backgroundColor) painter.fillRect(box, colour(*style.backgroundColor));
        painter.setFont(font);
        painter.setPen(colour(style.textColor));
        painter.drawText(box.adjusted(pad, pad / 2, -pad, -pad / 2), flags, text);
    }
    painter.restore();
}

}  // namespace OrvantaApp::SubtitleOverlay
