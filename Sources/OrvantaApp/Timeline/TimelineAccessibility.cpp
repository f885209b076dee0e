/*
 * Turns what the lanes paint into plain records and serves them to Qt as child interfaces of the
 * lanes widget. `items` works out names and boxes afresh from the model, zoom and scroll offsets
 * on each call and keeps nothing. `LanesAccessible` calls it for every child query, pairs the
 * records with the child objects it handed out before, and creates or releases the rest. The
 * geometry here repeats the painter's, so a change to how clips, cues or markers are drawn has to
 * be made in both places.
 */
#include "OrvantaApp/Timeline/TimelineAccessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>

#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePainter.h"
#include "OrvantaApp/Timeline/TransitionHandles.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp::TimelineAccessibility {

namespace {

namespace TM = TimeMapping;
using namespace TimelineLayout;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;

QString timecode(const Rational& time, const Rational& rate) {
    return QString::fromStdString(TM::timecode(time, rate));
}

// An invalid, zero or negative rate gives way to 24 frames per second, so the spoken timecodes
// have a usable rate to count in.
Rational frameRate(const OrvantaAPI::OrvantaEngine& engine) {
    const auto rate = engine.project().settings.frameRate;
    return rate.isValid() && rate > Rational::zero() ? rate : Rational(24, 1);
}

// One painted element as an accessible child of the lanes. It holds a copy of the element's data,
// refreshed whenever the lanes' interface lists its children again.
class ItemAccessible final : public QAccessibleInterface {
public:
    ItemAccessible(TimelineLanesView* lanes, Item item) : lanes_(lanes), item_(std::move(item)) {}

    // Changes the data while the object stays the same, so a screen reader that holds this
    // interface keeps its place when the clip moves or is renamed.
    void setItem(Item item) { item_ = std::move(item); }
    const Item& item() const { return item_; }

    // The guarded pointer turns null when the widget is destroyed. An interface that outlives the
    // widget then reports itself invalid, and the methods that need the widget test the pointer
    // first.
    bool isValid() const override { return !lanes_.isNull(); }
    // No QObject stands behind a painted element, so Qt cannot find or release this interface
    // through one. That is why `refreshed` registers it by hand and releases it by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return lanes_ ? lanes_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return lanes_ ? QAccessible::queryAccessibleInterface(lanes_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return item_.name;
        case QAccessible::Description:
            return item_.description;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Qt expects screen coordinates here, while the record's box is in the lanes' own. Only the
    // corner is mapped, as the size is the same in both. The result is right for the last refresh,
    // not for scrolling since then.
    QRect rect() const override {
        if (!lanes_) return {};
        return QRect(lanes_->mapToGlobal(item_.rect.topLeft()), item_.rect.size());
    }
    QAccessible::Role role() const override {
        switch (item_.kind) {
        case Item::Kind::clip:
        case Item::Kind::editPoint:
            return QAccessible::Button;
        case Item::Kind::marker:
        case Item::Kind::cue:
            return QAccessible::StaticText;
        case Item::Kind::playhead:
            return QAccessible::Indicator;
        }
        return QAccessible::NoRole;
    }
    // Selection and the disabled mark apply to clips alone. A hidden or destroyed widget makes the
    // element invisible, whatever its kind.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (item_.kind == Item::Kind::clip) {
            state.selectable = true;
            state.selected = item_.selected;
            state.disabled = item_.disabled;
        }
        if (!lanes_ || !lanes_->isVisible()) state.invisible = true;
        return state;
    }

private:
    QPointer<TimelineLanesView> lanes_;
    Item item_;
};

// The lanes widget with its painted elements as children. Child interfaces are kept per element (by kind
// and id) so a screen reader sees one object per clip across queries; those of elements gone from view
// are released.
class LanesAccessible final : public QAccessibleWidget {
public:
    explicit LanesAccessible(TimelineLanesView* lanes) : QAccessibleWidget(lanes, QAccessible::Client) {}
    // The registered children belong to Qt's accessibility cache, so they are given back through
    // it and not deleted directly.
    ~LanesAccessible() override { releaseAll(); }

    int childCount() const override { return static_cast<int>(refreshed().size()); }
    // The list is rebuilt first and may be shorter than when the caller counted it, so an index
    // past the end answers null.
    QAccessibleInterface* child(int index) const override {
        const auto& children = refreshed();
        return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<std::size_t>(index)]
                                                                       : nullptr;
    }
    // Compares addresses, which works because `refreshed` keeps the object of an element that is
    // still in view. A child that has left the view gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& children = refreshed();
        const auto found = std::find(children.begin(), children.end(), child);
        return found == children.end() ? -1 : static_cast<int>(found - children.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto& children = refreshed();
        // The playhead and markers are drawn above the clips: look from the end.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->rect().contains(x, y)) return *it;
        return nullptr;
    }

private:
    using Key = std::pair<int, Platform::Core::Uuid>;

    // Rebuilds `children_` in the order of `items`, reusing the object of each element already
    // known. With clips A and B listed before and B and C in view now, B keeps its object and gets
    // new data, C gets a new one and A is released. The returned reference is to the member
    // itself, so the next query may change the list and release objects in it.
    const std::vector<ItemAccessible*>& refreshed() const {
        std::map<Key, ItemAccessible*> previous;
        for (auto* child : children_)
            previous.emplace(Key(static_cast<int>(child->item().kind), child->item().id), child);
        children_.clear();
        for (auto& item : items(*static_cast<TimelineLanesView*>(widget()))) {
            // The kind has to be part of the key: an edit point carries the id of the clip before
            // it, so by id alone the two would share one object.
            const Key key(static_cast<int>(item.kind), item.id);
            if (const auto found = previous.find(key); found != previous.end()) {
                found->second->setItem(std::move(item));
                children_.push_back(found->second);
                previous.erase(found);
            } else {
                auto* child = new ItemAccessible(static_cast<TimelineLanesView*>(widget()), std::move(item));
                // Gives the new object an id and hands its ownership to Qt, which
                // `deleteAccessibleInterface` later relies on.
                QAccessible::registerAccessibleInterface(child);
                children_.push_back(child);
            }
        }
        // What is still in the map was matched by no current element, since matches were erased
        // above. Releasing it earlier could drop an object that a later record reuses.
        for (const auto& [key, child] : previous) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(child));
        return children_;
    }

    void releaseAll() {
        for (auto* child : children_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(child));
        children_.clear();
    }

    mutable std::vector<ItemAccessible*> children_;
};

// Qt asks installed factories by class name, going up through the base classes. Any other name or
// a non-widget answers null, which lets Qt go on to its other factories. The cast rests on the
// name test before it.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String(TimelineLanesView::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new LanesAccessible(static_cast<TimelineLanesView*>(object));
    }
    return nullptr;
}

}  // namespace

void install() {
    // The initialiser of a function's static variable runs once, so further calls, one for each
    // lanes widget built, add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// The order matters beyond reading aloud: `childAt` searches from the end, so later elements win
// where boxes overlap. An edit point therefore comes after the clips of its row, and the playhead
// after everything.
std::vector<Item> items(const TimelineLanesView& lanes) {
    std::vector<Item> result;
    auto& engine = lanes.engine();
    auto& timeline = engine.timeline();
    const Rational rate = frameRate(engine);
    const double zoom = lanes.zoom();
    const double scrollX = lanes.scrollOffset();
    // Rows are clipped to the area below the ruler, so a row scrolled partly under it exposes only
    // its visible part. Markers and the playhead reach into the ruler and are clipped to the whole
    // widget instead.
    const QRect view = lanes.rect().adjusted(0, rulerHeight, 0, 0);
    const auto& selected = timeline.selection().selectedClipIDs;
    for (std::size_t row = 0; row < lanes.rows().size(); ++row) {
        const auto& track = lanes.rows()[row];
        const double top = TimelineLayout::rowTop(row) - lanes.verticalScrollOffset();
        // Skips rows wholly above or below the visible area before any of their clips are looked
        // up.
        if (top + trackHeight <= view.top() || top >= view.bottom()) continue;
        if (track.type == TrackType::subtitle) {
            for (const auto& subtitles : timeline.subtitleTracks()) {
                if (subtitles->id() != track.trackID) continue;
                for (const auto& cue : subtitles->sortedCues()) {
                    const double x = TM::xForTime(cue.startTime, zoom) - scrollX;
                    // Content position less scroll gives the widget position; the box is then
                    // widened to whole pixels and cut to the view. A cue starting at content x 500
                    // with the view scrolled by 450 begins at 50.
                    const QRect box = QRectF(x, top + 6, TimelinePainter::cueWidth(cue, zoom), trackHeight - 12)
                                          .toAlignedRect()
                                          .intersected(view);
                    if (box.isEmpty()) continue;
                    Item item;
                    item.kind = Item::Kind::cue;
                    item.id = cue.id;
                    item.name = "Subtitle: " + QString::fromStdString(cue.text);
                    item.description = QStringLiteral("Subtitle cue on the timeline");
                    item.rect = box;
                    result.push_back(std::move(item));
                }
            }
            continue;
        }
        const bool isVideo = track.type == TrackType::video;
        // The clips in sight, as the painter finds them (one drawn 4 points wide may end just left of the view).
        const auto clips = TimelinePainter::clipsReaching(timeline, track.trackID, (scrollX - 4) / zoom,
                                                          (scrollX + view.width()) / zoom);
        for (const auto& clip : clips) {
            const double x = TM::xForTime(clip->startTime(), zoom) - scrollX;
            // The height is the row's less 3 points above and below; a clip cut off by the view's
            // edge keeps only the part in sight.
            const QRect box = QRectF(x, top + 3, TimelinePainter::clipWidth(*clip, zoom), trackHeight - 6)
                                  .toAlignedRect()
                                  .intersected(view);
            if (box.isEmpty()) continue;
            Item item;
            item.id = clip->id();
            item.name = QString::fromStdString(lanes.clipName(*clip, isVideo));
            item.description = QString(isVideo ? "Video clip" : "Audio clip") + ", start " +
                               timecode(clip->startTime(), rate) + ", duration " + timecode(clip->duration(), rate);
            item.rect = box;
            item.selected = selected.contains(clip->id());
            item.disabled = !clip->isEnabled();
            result.push_back(std::move(item));
        }
        // Where one clip meets the next: a place to add a transition, or the transition there.
        for (const auto& handle :
             TransitionHandles::handles(engine, track.trackID, zoom, scrollX, lanes.width(), top)) {
            // The diamond and the bar are spoken as one element, so its box covers both.
            const QRect box = handle.diamond.united(handle.bar).toAlignedRect().intersected(view);
            if (box.isEmpty()) continue;
            // The description needs the time at which the earlier clip ends, so a handle whose
            // clip is not found is left out.
            const auto before = timeline.clip(handle.clipA);
            if (!before) continue;
            Item item;
            item.kind = Item::Kind::editPoint;
            item.id = handle.clipA;
            const QString at = timecode(before->endTime(), rate);
            if (handle.transition) {
                item.name = TransitionHandles::kindName(handle.transition->type()) + " transition";
                item.description = "At " + at + ", " + TransitionHandles::helpText(handle.transition) +
                                   "; drag the diamond to change its length";
            } else {
                item.name = QStringLiteral("Edit point");
                item.description = "At " + at + "; double-click to add a cross dissolve";
            }
            item.rect = box;
            result.push_back(std::move(item));
        }
    }
    // `rowTop` of the row count is the place just after the last row. Marker and playhead boxes
    // stop there, or at the widget's lower edge if that comes first.
    const double bottom = std::min<double>(lanes.height(), TimelineLayout::rowTop(lanes.rows().size()));
    for (const auto& marker : timeline.markerManager().sortedMarkers()) {
        const double x = TM::xForTime(marker.time, zoom) - scrollX;
        // A marker's box is 8 points wide around its time, so one at x 100 covers 96 to 104. This
        // matches the 4 points on either side within which the lanes view shows a marker's
        // tooltip.
        const QRect box = QRectF(x - 4, 0, 8, bottom).toAlignedRect().intersected(lanes.rect());
        if (box.isEmpty()) continue;
        Item item;
        item.kind = Item::Kind::marker;
        item.id = marker.id;
        // Named as a marker first, so a reader hears what it is before what it says.
        item.name =
            "Marker: " + (marker.name.empty() ? timecode(marker.time, rate) : QString::fromStdString(marker.name));
        item.description = "Marker at " + timecode(marker.time, rate);
        item.rect = box;
        result.push_back(std::move(item));
    }
    const Rational now = engine.transport().currentTime();
    const double x = TM::xForTime(now, zoom) - scrollX;
    // The box is 10 points wide, 95 to 105 for a playhead at x 100. When it is scrolled out of
    // sight the box is empty and no playhead is listed.
    const QRect box = QRectF(x - 5, 0, 10, bottom).toAlignedRect().intersected(lanes.rect());
    if (!box.isEmpty()) {
        Item item;
        // The id stays at its default: there is one playhead at most, so its kind alone makes the
        // key unique.
        item.kind = Item::Kind::playhead;
        item.name = QStringLiteral("Playhead");
        item.description = "At " + timecode(now, rate);
        item.rect = box;
        result.push_back(std::move(item));
    }
    return result;
}

}  // namespace OrvantaApp::TimelineAccessibility
