/*
 * Draws the timeline in viewport coordinates: content positions are time times zoom, less the
 * scroll offset. Three passes lie on top of each other: the static layer (lanes with clips and
 * cues, then ruler, then markers), the overlay with the gesture clip and the drop indicator, and
 * the playhead. The state passed in says what is dragged or trimmed; lanes leave that clip out and
 * the overlay draws it, both through the same clip routine. That routine reads label metrics which
 * must be prepared first, so the static pass and the gesture clip each prepare them. Asset names,
 * laid-out labels and rounded clip ends are cached between paints.
 */
#include "OrvantaApp/Timeline/TimelinePainter.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/Timeline/ClipMediaPainter.h"
#include "OrvantaApp/Timeline/EditTargets.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

using namespace TimelineLayout;
namespace TM = TimeMapping;

// Replaces the colour's alpha; an alpha it already had is not multiplied in.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// `color` at `alpha` laid over the opaque `base`, as one opaque colour: filling with it costs one write per
// pixel instead of a fill and a blend.
QColor over(const QColor& base, const QColor& color, double alpha) {
    // Each channel moves from base towards colour by alpha and is rounded: base 240, colour 128
    // and alpha 60/255 give 240 - 26.35, so 214.
    const auto mix = [&](int b, int c) { return static_cast<int>(std::lround(b + (c - b) * alpha)); };
    return QColor(mix(base.red(), color.red()), mix(base.green(), color.green()), mix(base.blue(), color.blue()));
}

// Read from the palette at each call, so a palette change shows at the next paint without any
// reset here.
QColor window() { return QApplication::palette().color(QPalette::Window); }

// Secondary text and lines, readable on the window.
QColor secondary() { return TextContrast::secondaryText(QApplication::palette()); }

// Opaque on purpose: the ruler fills its strip with it over whatever lies there, and the label
// colour is worked out against this same value.
QColor rulerBackground() { return over(window(), QColor(128, 128, 128), 60.0 / 255); }

// The style hint matters when the named monospace family is not installed: Qt then looks for
// another fixed-pitch font instead of falling back to a proportional one.
QFont sized(double points, bool monospace = false) {
    QFont font = monospace ? QFont(QStringLiteral("DejaVu Sans Mono")) : QApplication::font();
    if (monospace) font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    return font;
}

}  // namespace

QColor TimelinePainter::inOutColor() { return QColor(255, 159, 10); }

// The base colour of a clip. Unselected clips and merged runs use it at 0.7 alpha, a selected clip
// uses it in full, which is part of how selection shows.
QColor TimelinePainter::tint(bool isVideo) { return isVideo ? QColor(10, 132, 255) : QColor(48, 209, 88); }

// The default branch also catches any enumerator added later, which would then be drawn blue until
// it gets a case of its own.
QColor TimelinePainter::markerColor(ProjectModel::Marker::MarkerColor color) {
    using C = ProjectModel::Marker::MarkerColor;
    switch (color) {
    case C::red:
        return QColor(255, 59, 48);
    case C::orange:
        return QColor(255, 149, 0);
    case C::yellow:
        return QColor(255, 204, 0);
    case C::green:
        return QColor(52, 199, 89);
    case C::purple:
        return QColor(175, 82, 222);
    default:
        return QColor(0, 122, 255);  // blue, and pink, which has no colour of its own
    }
}

// Cached names are dropped whenever the imported assets change, since an asset may have been
// renamed or removed. The callback captures this, so the watch must not outlive the painter.
TimelinePainter::TimelinePainter(OrvantaAPI::OrvantaEngine& engine)
    : engine_(engine),
      assetsWatch_(engine.importedAssetsChanged().connect([this](const auto&) { assetNames_.clear(); })) {}

// Keeps very short clips visible: 0.05 s at zoom 40 would be 2 points and is drawn 4 wide. Code
// that decides whether a clip is in view has to allow for this widening, as paintLane does with
// its reach.
double TimelinePainter::clipWidth(const TimelineKit::ClipModel& clip, double zoom) {
    return std::max(4.0, TM::seconds(clip.duration()) * zoom);
}

// Takes the range in seconds and may return a few clips just outside it, so callers still test
// each clip themselves. A bound that is not finite, as a division by a zero zoom can give, cannot
// become a rational time; the whole track is returned instead.
std::vector<std::shared_ptr<TimelineKit::ClipModel>> TimelinePainter::clipsReaching(
    const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID, double left, double right) {
    if (!std::isfinite(left) || !std::isfinite(right)) return timeline.clipsOnTrack(trackID);
    // Two ticks wider each side than the nearest ticks, so that every clip the seconds reach is listed.
    constexpr double twoTicks = 2.0 / TM::timescale;
    return timeline.clipsOverlapping(trackID, CoreMediaPlus::Rational::fromSeconds(left - twoTicks, TM::timescale),
                                     CoreMediaPlus::Rational::fromSeconds(right + twoTicks, TM::timescale));
}

// Prefers the file name part of the asset's name and remembers it. The fallback for an unknown
// asset is not remembered, so the real name appears once the asset can be found.
std::string TimelinePainter::displayName(const TimelineKit::ClipModel& clip, bool isVideo) const {
    if (const auto known = assetNames_.find(clip.sourceAssetID()); known != assetNames_.end()) return known->second;
    if (const auto asset = engine_.importedAsset(clip.sourceAssetID())) {
        return assetNames_.emplace(clip.sourceAssetID(), std::filesystem::path(asset->name).filename().string())
            .first->second;
    }
    // Start and duration are cut to whole seconds separately and then added: a video clip starting
    // at 2.7 s and lasting 3.6 s reads "V 2s–5s", although it ends at 6.3 s.
    const auto whole = [](const CoreMediaPlus::Rational& t) {
        return static_cast<long long>(std::trunc(TM::seconds(t)));
    };
    const long long start = whole(clip.startTime());
    return std::string(isVideo ? "V " : "A ") + std::to_string(start) + "s\u2013" +
           std::to_string(start + whole(clip.duration())) + "s";
}

// Returns the elided, laid-out text for a name at a whole-point width. Eliding and layout are
// costly per clip and paint, hence the cache. The font is not part of the key, so callers must all
// pass the same one. The reference holds until the next call, which may empty the cache.
const QStaticText& TimelinePainter::label(const std::string& name, int width, const QFont& font) {
    // Widths change with the zoom, so each zoom step can add a new entry per clip; emptying the
    // cache past 4096 entries keeps it bounded.
    if (labels_.size() > 4096) labels_.clear();
    std::string key = name;
    // The separator keeps name and width apart: without it "Clip1" at width 20 and "Clip" at width
    // 120 would both give "Clip120".
    key += '\n';
    key += std::to_string(width);
    auto found = labels_.find(key);
    if (found == labels_.end()) {
        QStaticText text(QFontMetrics(font).elidedText(QString::fromStdString(name), Qt::ElideRight, width));
        // Plain text, so a file name containing something like markup is shown literally; a static
        // text would otherwise guess the format.
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), font);
        found = labels_.emplace(std::move(key), std::move(text)).first;
    }
    return found->second;
}

// Draws all layers straight onto one painter. A caller that runs the passes separately must keep
// this order, since each one covers the one before.
void TimelinePainter::paint(QPainter& painter, const TimelinePaintState& state) {
    paintStatic(painter, state);
    paintOverlay(painter, state);
    paintPlayhead(painter, state);
}

// Fills the label font and its metrics once per pass instead of once per clip. paintClip relies on
// them, so this has to run before any clip is drawn.
void TimelinePainter::prepareFonts() {
    labelFont_ = sized(7.5);
    labelAscent_ = QFontMetricsF(labelFont_).ascent();
    labelDescent_ = QFontMetricsF(labelFont_).descent();
}

// The row's top in the viewport. With vertical scrolling it can lie above the ruler's lower edge
// or be negative, so callers clip to the area under the ruler.
double TimelinePainter::rowTop(const TimelinePaintState& state, std::size_t row) {
    return TimelineLayout::rowTop(row) - state.scrollY;
}

double TimelinePainter::rowsBottom(const TimelinePaintState& state) {
    // The top of the row after the last is the last row's bottom. The lower bound covers having no
    // rows, or rows scrolled up completely: the result never rises into the ruler.
    return std::max<double>(rulerHeight, rowTop(state, state.rows->size()));
}

// The order counts: markers come last because their lines run from the ruler down across the
// lanes, and the fonts come first because the clips need them.
void TimelinePainter::paintStatic(QPainter& painter, const TimelinePaintState& state) {
    prepareFonts();
    // The ruler and the lanes fill their own parts; only what lies below the last row is filled here.
    const double bottom = rowsBottom(state);
    if (bottom < state.size.height())
        painter.fillRect(QRectF(0, bottom, state.size.width(), state.size.height() - bottom), window());
    paintLanes(painter, state);
    paintRuler(painter, state);
    paintMarkers(painter, state);
}

void TimelinePainter::paintLanes(QPainter& painter, const TimelinePaintState& state) {
    // Rows scrolled up pass under the ruler, which stays in place.
    painter.save();
    painter.setClipRect(QRectF(0, rulerHeight, state.size.width(), state.size.height() - rulerHeight));
    for (std::size_t row = 0; row < state.rows->size(); ++row) {
        const double top = rowTop(state, row);
        // Row tops grow with the index, so the first row starting below the viewport ends the
        // loop. Rows hidden entirely behind the ruler are skipped by the next test.
        if (top > state.size.height()) break;
        if (top + trackHeight > rulerHeight) paintLane(painter, state, row);
    }
    painter.restore();
}

// Draws what changes during a gesture, so the static picture need not be redrawn for each pointer
// move. The clip region keeps it out of the ruler when rows are scrolled up.
void TimelinePainter::paintOverlay(QPainter& painter, const TimelinePaintState& state) {
    const auto& rows = *state.rows;
    painter.save();
    painter.setClipRect(QRectF(0, rulerHeight, state.size.width(), state.size.height() - rulerHeight));
    if (state.draggedClip) paintGestureClip(painter, state, *state.draggedClip);
    if (state.trimPreview) paintGestureClip(painter, state, state.trimPreview->clipID);
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // A drop position with a track marks that lane; a position without a track means the drop will
    // make its own tracks, and the line then spans two lane heights.
    if (state.dropX && state.dropTrack) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].trackID != *state.dropTrack) continue;
            painter.fillRect(QRectF(*state.dropX - state.scrollX, rowTop(state, row), 2, trackHeight), highlight);
        }
    } else if (state.dropX) {
        // Onto the tracks the drop makes: where the first one will be.
        painter.fillRect(QRectF(*state.dropX - state.scrollX, rulerHeight, 2, 2 * trackHeight), highlight);
    }
    painter.restore();
}

// Draws the one clip that paintLane left out, at its dragged or trimmed place. Nothing is drawn if
// the clip has gone from the timeline in the meantime or its track is not among the rows.
void TimelinePainter::paintGestureClip(QPainter& painter, const TimelinePaintState& state,
                                       const Platform::Core::Uuid& clipID) {
    const auto& rows = *state.rows;
    auto& timeline = engine_.timeline();
    const auto clip = timeline.clip(clipID);
    if (!clip) return;
    // Needed here as well: the static layer may come from its kept picture, in which case
    // paintStatic has not run for this paint.
    prepareFonts();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].trackID != clip->trackID()) continue;
        paintClip(painter, state, *clip, rows[row].type == CoreMediaPlus::TrackType::video,
                  timeline.selection().selectedClipIDs.contains(clip->id()), rowTop(state, row));
        if (state.trimPreview && state.trimPreview->clipID == clipID)
            paintTrimLength(painter, state, rowTop(state, row));
    }
    // paintClip leaves its own opacity set (0.7 for a dragged clip, 0.4 for a disabled one);
    // without the reset it would carry over to what is drawn next.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// Shows the length the trim would leave, as a timecode at the project's frame rate, in a box near
// the clip's previewed start. The box follows the start, so it moves along when the leading edge
// is dragged.
void TimelinePainter::paintTrimLength(QPainter& painter, const TimelinePaintState& state, double top) {
    const auto& preview = *state.trimPreview;
    const auto rate = engine_.project().settings.frameRate;
    const QString text = QString::fromStdString(TM::timecode(preview.end - preview.start, TM::usableFrameRate(rate)));
    painter.setFont(sized(8, true));
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text) + 8;
    const double x = TM::xForTime(preview.start, state.zoom) - state.scrollX;
    const QRectF box(x + 2, top + 4, width, metrics.height() + 2);
    // The clip just drawn may be disabled and have left the painter at 0.4, which would make the
    // length hard to read.
    painter.setOpacity(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, 0.75));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

void TimelinePainter::paintRuler(QPainter& painter, const TimelinePaintState& state) {
    const double width = state.size.width();
    painter.fillRect(QRectF(0, 0, width, rulerHeight), rulerBackground());
    const auto plan = TM::rulerTicks(state.zoom);
    const double end = state.contentWidth / state.zoom;
    // Written as a negation so that a NaN end is refused too; a plain test for a negative end
    // would let it through to the integer conversions below.
    if (!(end >= 0)) return;
    const double left = state.scrollX / state.zoom;
    const double right = (state.scrollX + width) / state.zoom;
    // Ticks run from the one at or before the left edge to one step past the right edge, but not
    // beyond the content. With step 5, zoom 40, scroll 500 and width 800 the view covers 12.5 to
    // 32.5 s, giving k from 2 to 7, that is 10 to 35 s. The extra step lets a label centred just
    // outside the right edge show its left half.
    const auto first = static_cast<long long>(std::max(0.0, std::floor(left / plan.step)));
    const auto last = static_cast<long long>(std::floor(std::min(end, right + plan.step) / plan.step));
    const QColor tickColor = withAlpha(secondary(), 0.5);
    painter.setPen(QPen(tickColor, 0.5));
    QVector<QLineF> ticks;
    struct Label {
        double x;
        QString text;
    };
    std::vector<Label> labels;
    for (long long k = first; k <= last; ++k) {
        const long long second = k * plan.step;
        const double x = static_cast<double>(second) * state.zoom - state.scrollX;
        const bool major = second % plan.majorEvery == 0;
        ticks.push_back(QLineF(x, rulerHeight - (major ? 12 : 6), x, rulerHeight));
        // Zero gets a tick but no label: labels are centred on their tick, so half of it would lie
        // left of the timeline's start.
        if (major && second > 0)
            labels.push_back({x, QString::fromStdString(TM::rulerLabel(static_cast<double>(second)))});
    }
    painter.drawLines(ticks);
    painter.setFont(sized(7));
    painter.setPen(TextContrast::softened(QApplication::palette().color(QPalette::WindowText), rulerBackground()));
    const QFontMetricsF metrics(painter.font());
    for (const auto& label : labels) {
        const double w = metrics.horizontalAdvance(label.text);
        painter.drawText(QPointF(label.x - w / 2, 6 + metrics.ascent() / 2 - 1), label.text);
    }
    painter.setPen(QPen(withAlpha(secondary(), 0.4), 1));
    painter.drawLine(QPointF(0, rulerHeight - 0.5), QPointF(width, rulerHeight - 0.5));
    paintInOut(painter, state);
}

void TimelinePainter::paintInOut(QPainter& painter, const TimelinePaintState& state) {
    const auto& viewer = engine_.viewer();
    const auto& in = viewer.inPoint();
    const auto& out = viewer.outPoint();
    if (!in && !out) return;
    const double width = state.size.width();
    // A missing mark leaves the range open on that side, so it reaches the viewport's edge: with
    // only an in point at 2 s, zoom 40 and no scroll, the band runs from 80 to the full width.
    const double inX = in ? TM::xForTime(*in, state.zoom) - state.scrollX : 0.0;
    const double outX = out ? TM::xForTime(*out, state.zoom) - state.scrollX : width;
    const QColor mark = inOutColor();
    // The marked range along the bottom of the ruler, a bracket at each mark.
    if (outX > inX) painter.fillRect(QRectF(inX, rulerHeight - 6, outX - inX, 6), withAlpha(mark, 0.35));
    // A positive direction draws the bracket to the right of x, a negative one to the left, so
    // both brackets lie inside the marked range and open towards each other.
    const auto bracket = [&](double x, double direction) {
        painter.fillRect(QRectF(direction > 0 ? x : x - 2, 0, 2, rulerHeight), mark);
        painter.fillRect(QRectF(direction > 0 ? x : x - 6, 0, 6, 2), mark);
        painter.fillRect(QRectF(direction > 0 ? x : x - 6, rulerHeight - 2, 6, 2), mark);
    };
    if (in) bracket(inX, 1);
    if (out) bracket(outX, -1);
}

// Fills the lane, then draws its cues or its clips. Clips come in order of start, so where two
// overlap the later one lies on top; the transition handles follow last and stay above all clips.
void TimelinePainter::paintLane(QPainter& painter, const TimelinePaintState& state, std::size_t rowIndex) {
    const auto& row = (*state.rows)[rowIndex];
    const double top = rowTop(state, rowIndex);
    const double width = state.size.width();
    using CoreMediaPlus::TrackType;
    const QColor laneTint = row.type == TrackType::video   ? QColor(0, 122, 255)
                            : row.type == TrackType::audio ? QColor(52, 199, 89)
                                                           : QColor(255, 204, 0);
    painter.fillRect(QRectF(0, top, width, trackHeight), over(window(), laneTint, 0.03));
    painter.setPen(QPen(withAlpha(secondary(), 0.25), 1));
    painter.drawLine(QPointF(0, top + trackHeight - 0.5), QPointF(width, top + trackHeight - 0.5));
    if (row.type == TrackType::subtitle) return paintCues(painter, state, row, top);
    const bool isVideo = row.type == TrackType::video;
    auto& timeline = engine_.timeline();
    const auto& selected = timeline.selection().selectedClipIDs;
    const double left = state.scrollX / state.zoom;
    const double right = (state.scrollX + width) / state.zoom;
    // A clip drawn is at least 4 points wide: one ending up to 4 points before the left edge still shows.
    const double reach = 4 / state.zoom;
    const auto clips = clipsReaching(timeline, row.trackID, left - reach, right);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clips narrower than a point are not drawn one by one: neighbouring ones merge into one plain run.
    std::optional<std::pair<double, double>> run;
    const auto flushRun = [&] {
        if (!run) return;
        painter.setOpacity(1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(tint(isVideo), 0.7));
        painter.drawRoundedRect(QRectF(run->first, top + 3, run->second - run->first, trackHeight - 6), 2, 2);
        run.reset();
    };
    // The break at the right edge relies on the clips being ordered by start time.
    for (auto it = clips.begin(); it != clips.end() && TM::seconds((*it)->startTime()) <= right; ++it) {
        const auto& clip = **it;
        // One lying inside a longer clip may end before the edge.
        if (TM::seconds(clip.startTime()) + TM::seconds(clip.duration()) + reach <= left) continue;
        // The overlay draws the clip being moved or trimmed; drawing it here too would leave a
        // copy at its old place.
        if (state.draggedClip && clip.id() == *state.draggedClip) continue;
        if (state.trimPreview && clip.id() == state.trimPreview->clipID) continue;
        if (TM::seconds(clip.duration()) * state.zoom < 1) {
            const double x = TM::xForTime(clip.startTime(), state.zoom) - state.scrollX;
            const double end = x + clipWidth(clip, state.zoom);
            // Joins a clip that starts within a point of the run's end. At zoom 40 two clips of
            // 0.02 s starting at 0 and 0.02 s lie at 0 and 0.8; the first is widened to end at 4,
            // so the second joins and the run ends at 4.8. The maximum keeps a shorter clip from
            // pulling the end back.
            if (run && x <= run->second + 1) {
                run->second = std::max(run->second, end);
            } else {
                flushRun();
                run = std::make_pair(x, end);
            }
            continue;
        }
        // The pending run starts earlier than this clip, so it is drawn first to keep the stacking
        // by start time.
        flushRun();
        paintClip(painter, state, clip, isVideo, selected.contains(clip.id()), top);
    }
    flushRun();
    // The last clip's opacity is still set on the painter and would fade the handles.
    painter.setOpacity(1.0);
    for (const auto& handle :
         TransitionHandles::handles(engine_, row.trackID, state.zoom, state.scrollX, width, top, state.transitionDrag))
        TransitionHandles::paint(painter, handle, state.transitionDrag && state.transitionDrag->clipA == handle.clipA,
                                 state.hoveredEditPoint == handle.clipA);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// Like clipWidth, but with a floor of 8 points, so a brief cue remains visible when zoomed far
// out.
double TimelinePainter::cueWidth(const TimelineKit::SubtitleCue& cue, double zoom) {
    return std::max(8.0, TM::seconds(cue.endTime - cue.startTime) * zoom);
}

void TimelinePainter::paintCues(QPainter& painter, const TimelinePaintState& state, const TimelineLayout::Row& row,
                                double top) {
    const auto& tracks = engine_.timeline().subtitleTracks();
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t->id() == row.trackID; });
    // The rows are a copy taken earlier, so a row may name a track that no longer exists; the lane
    // then stays empty.
    if (track == tracks.end()) return;
    const double width = state.size.width();
    const QColor yellow(255, 204, 0);
    QFont font = QApplication::font();
    font.setPointSizeF(9);
    const QFontMetricsF metrics(font);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    // Sorted by start, so later cues lie over earlier ones where they overlap.
    for (const auto& cue : (*track)->sortedCues()) {
        const double x = TM::xForTime(cue.startTime, state.zoom) - state.scrollX;
        // Valid as an end of the loop because the cues are sorted by start; a cue that ended
        // before the left edge is skipped, since a longer one may follow.
        if (x > width) break;
        const double w = cueWidth(cue, state.zoom);
        if (x + w < 0) continue;
        const QRectF box(x, top + 6, w, trackHeight - 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(yellow, 0.6));
        painter.drawRoundedRect(box, 4, 4);
        if (w <= 40) continue;
        // At most two lines, centred, cut at the end when longer.
        const QRectF room = box.adjusted(4, 0, -4, 0);
        // Whole lines only. A room 44 points high with a line spacing of 14 would hold three
        // lines, is limited to two, and the 28-point block then starts 14 points above the centre.
        const double lines = std::min(2.0, std::floor(room.height() / metrics.lineSpacing()));
        const QRectF text(room.left(), room.center().y() - lines * metrics.lineSpacing() / 2, room.width(),
                          lines * metrics.lineSpacing());
        QString shown = QString::fromStdString(cue.text);
        const QRectF needed = metrics.boundingRect(text, Qt::AlignCenter | Qt::TextWordWrap, shown);
        // Half a point of tolerance, so rounding in the measured height does not shorten a text
        // that fits.
        if (needed.height() > text.height() + 0.5) {
            // Keep what fits on the lines and end it with an ellipsis.
            shown = metrics.elidedText(shown, Qt::ElideRight, text.width() * lines - metrics.averageCharWidth());
        }
        painter.setPen(withAlpha(Qt::black, 0.8));
        painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, shown);
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// Fills a clip's rounded body, from cached ends where it can. The two ways leave different pens
// and brushes on the painter, so callers set their own afterwards.
void TimelinePainter::paintBody(QPainter& painter, const QRectF& body, const QColor& fill) {
    constexpr int radius = 4;
    // Both edges are rounded rather than the width: clips meeting at 60.6 both get 61 there, so no
    // gap or overlap appears between them.
    const double left = std::round(body.left()), right = std::round(body.right());
    const double top = std::round(body.top()), height = std::round(body.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The cached ends hold one pixel per point, so they fit only an unscaled painter and a device
    // ratio of 1. A body under 9 points has no room for both ends and a middle.
    if (right - left < 2 * radius + 1 || !painter.transform().isIdentity() || ratio != 1.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(body, radius, radius);
        return;
    }
    // A rounded rectangle drawn once per colour and height; each clip copies its two ends and fills the
    // middle, instead of rasterising a curved outline per clip.
    const auto key = (static_cast<std::uint64_t>(fill.rgba()) << 16) | static_cast<std::uint64_t>(height);
    auto found = bodyEnds_.find(key);
    if (found == bodyEnds_.end()) {
        QImage ends(2 * radius + 1, static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        ends.fill(Qt::transparent);
        QPainter draw(&ends);
        draw.setRenderHint(QPainter::Antialiasing);
        draw.setPen(Qt::NoPen);
        draw.setBrush(fill);
        draw.drawRoundedRect(QRectF(0, 0, ends.width(), ends.height()), radius, radius);
        draw.end();
        found = bodyEnds_.emplace(key, std::move(ends)).first;
    }
    const QImage& ends = found->second;
    // The image is 9 pixels wide: columns 0 to 3 are the left end, 5 to 8 the right end, and the
    // middle column 4 is not copied.
    painter.drawImage(QPointF(left, top), ends, QRectF(0, 0, radius, height));
    painter.fillRect(QRectF(left + radius, top, right - left - 2 * radius, height), fill);
    painter.drawImage(QPointF(right - radius, top), ends, QRectF(radius + 1, 0, radius, height));
}

// Draws one clip, bottom to top: selection glow, body, frames or waveform, inner selection line,
// name, speed and edge handles. It is used for resting clips and for the one in a gesture. The
// label metrics must be prepared, and the opacity it sets stays on the painter for the caller to
// reset.
void TimelinePainter::paintClip(QPainter& painter, const TimelinePaintState& state, const TimelineKit::ClipModel& clip,
                                bool isVideo, bool isSelected, double top) {
    const bool dragging = state.draggedClip && *state.draggedClip == clip.id();
    const bool trimming = state.trimPreview && state.trimPreview->clipID == clip.id();
    double w = clipWidth(clip, state.zoom);
    double x = TM::xForTime(clip.startTime(), state.zoom) - state.scrollX;
    if (dragging) x += state.dragDx;
    // A trim preview gives both ends, so it replaces position and width outright; a drag only
    // shifts the stored position.
    if (trimming) {
        x = TM::xForTime(state.trimPreview->start, state.zoom) - state.scrollX;
        w = std::max(4.0, TM::seconds(state.trimPreview->end - state.trimPreview->start) * state.zoom);
    }
    const QColor color = tint(isVideo);
    const QRectF body(x, top + 3, w, trackHeight - 6);
    // Dragging takes precedence, so a disabled clip shows at 0.7 while it is moved and returns to
    // 0.4 afterwards.
    painter.setOpacity(dragging ? 0.7 : clip.isEnabled() ? 1.0 : 0.4);
    if (isSelected) {
        painter.setPen(QPen(withAlpha(color, 0.5), 3));
        // A 3-point line centred 1.5 points outside the body touches its edge without covering it;
        // the white line later is inset by 1 and 2 wide, so it stays inside.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    paintBody(painter, body, isSelected ? color : withAlpha(color, 0.7));
    if (media_ && Preferences::shared().flag(isVideo ? "showThumbnails" : "showWaveforms")) {
        if (isVideo) ClipMediaPainter::paintThumbnails(painter, *media_, clip, body, state.size.width());
        else ClipMediaPainter::paintWaveform(painter, *media_, clip, body, state.zoom, state.size.width());
    }
    // Drawn after the frames or waveform, which would otherwise cover it.
    if (isSelected) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), 3, 3);
    }
    if (w > 50) {
        const QFont& font = labelFont_;
        const double ascent = labelAscent_;
        const bool hasEffects = engine_.effects().hasEffects(clip.id());
        const double badge = hasEffects ? 9 : 0;
        // Leaves 8 points free on each side besides the badge: a clip 100 points wide with effects
        // has 100 - 16 - 9 = 75 for its name. Badge and name are then centred together as one
        // block.
        const int room = static_cast<int>(w - 16 - badge);
        const QStaticText& text = label(displayName(clip, isVideo), std::max(0, room), font);
        painter.setFont(font);
        const double textWidth = text.size().width();
        const double left = x + (w - textWidth - badge) / 2;
        const double baseline = top + trackHeight / 2.0 + ascent / 2 - 1;
        // A static text is placed by its top-left corner. A dark backing keeps the name readable over any
        // picture: white on at least 60 % black stays above 4.5 : 1 even over a white frame.
        const double textTop = baseline - ascent;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, labelBacking));
        painter.drawRoundedRect(QRectF(left - 3, textTop - 1, textWidth + badge + 6, ascent + labelDescent_ + 2), 3, 3);
        if (hasEffects) {
            // A dark copy, shifted by one point, goes under the white symbol as its shadow.
            Icons::paintSymbol(painter, "sparkles", QRectF(left + 1, baseline - 8 + 1, 8, 8),
                               withAlpha(Qt::black, 0.6));
            Icons::paintSymbol(painter, "sparkles", QRectF(left, baseline - 8, 8, 8), withAlpha(Qt::white, 0.85));
        }
        painter.setPen(Qt::white);
        painter.drawStaticText(QPointF(left + badge, textTop), text);
    }
    if (clip.speed() != 1.0 && w > 30) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "%.1fx", clip.speed());
        painter.setFont(sized(6, true));
        painter.setPen(withAlpha(Qt::white, 0.6));
        painter.drawText(body.adjusted(4, 4, -4, -2), Qt::AlignRight | Qt::AlignBottom, QString::fromLatin1(speed));
    }
    // The trim tool shows handles on all clips wide enough, other tools just on selected ones. The
    // width comes from EditTargets::edgeZone, the same measure the gestures use, so what is drawn
    // matches what can be grabbed.
    if (w > 20 && (isSelected || state.tool == EditingTool::trim)) {
        const double handle = EditTargets::edgeZone(w);
        for (const double hx : {x, x + w - handle}) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(Qt::white, 0.4));
            painter.drawRoundedRect(QRectF(hx, top, handle, trackHeight), 2, 2);
            painter.fillRect(QRectF(hx + handle / 2 - 0.75, top, 1.5, trackHeight), withAlpha(Qt::white, 0.7));
        }
    }
}

void TimelinePainter::paintMarkers(QPainter& painter, const TimelinePaintState& state) {
    const double width = state.size.width();
    const double height = rowsBottom(state);
    for (const auto& marker : engine_.timeline().markerManager().markers()) {
        const double x = TM::xForTime(marker.time, state.zoom) - state.scrollX;
        // The diamond reaches 4 points either side of its time, so a marker slightly outside the
        // viewport is still drawn in part; the margin of 8 covers that.
        if (x < -8 || x > width + 8) continue;
        const QColor color = markerColor(marker.color);
        Icons::paintSymbol(painter, "diamond.fill", QRectF(x - 4, 0, 8, 10), color);
        painter.fillRect(QRectF(x - 0.5, 10, 1, height - 10), withAlpha(color, 0.4));
    }
}

double TimelinePainter::playheadX(const TimelinePaintState& state) const {
    return TM::xForTime(engine_.transport().currentTime(), state.zoom) - state.scrollX;
}

// The area to repaint around a playhead at x. At 100.4 it covers pixels 93 to 107, enough for the
// triangle from 95.4 to 105.4 and its soft edges. If the playhead is drawn wider, this must grow
// too, or traces stay behind when it moves.
QRect TimelinePainter::playheadStrip(double x, int height) {
    // The clamp comes before the conversion because a position far outside the viewport may not
    // fit an int, and converting it would be undefined.
    const int left = static_cast<int>(std::floor(std::clamp(x, -1.0e6, 1.0e6))) - 7;
    return QRect(left, 0, 15, height);
}

// Returns the playhead's position even when it lies outside the viewport and nothing is drawn, so
// the caller can always note where it stands. The margin of 6 covers the triangle's half width of
// 5 and its antialiased edge.
double TimelinePainter::paintPlayhead(QPainter& painter, const TimelinePaintState& state) {
    const double x = playheadX(state);
    if (x < -6 || x > state.size.width() + 6) return x;
    const double height = rowsBottom(state);
    const QColor red(255, 59, 48);
    painter.setOpacity(1.0);
    painter.fillRect(QRectF(x - 0.5, 0, 1, height), red);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawPolygon(QPolygonF({QPointF(x - 5, 0), QPointF(x + 5, 0), QPointF(x, 8)}));
    painter.restore();
    return x;
}

}  // namespace OrvantaApp
