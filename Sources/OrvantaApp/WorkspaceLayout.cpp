/*
 * Rearranges one shared set of panels into a different tree of splitters for each workspace. An
 * install runs in a fixed order: measure the splitters of the workspace being left, build the
 * target's splitters if needed, move the panels in, set their visibility, give back the kept
 * sizes, and only then show the page. Kept sizes are matched to splitters by position alone, so
 * measuring, restoring and saving all depend on the order in which `splitters` lists them.
 */
#include "OrvantaApp/WorkspaceLayout.h"

#include <QDataStream>
#include <QIODevice>
#include <QSplitter>

namespace OrvantaApp {

namespace {

QSplitter* makeSplitter(Qt::Orientation orientation, QWidget* parent, int minimumHeight = 0) {
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(false);
    if (minimumHeight > 0) splitter->setMinimumHeight(minimumHeight);
    return splitter;
}

// Puts `widgets` into `splitter` in this order (a widget elsewhere moves here, keeping its state).
void place(QSplitter& splitter, std::initializer_list<QWidget*> widgets) {
    // Positions before `index` are already right, so one pass is enough. A panel still in another
    // workspace's splitter gives -1 from indexOf, which never equals `index`, and insertWidget
    // then reparents it here.
    int index = 0;
    for (auto* widget : widgets) {
        if (splitter.indexOf(widget) != index) splitter.insertWidget(index, widget);
        ++index;
    }
}

void showIf(QWidget* widget, bool shown) { widget->setVisible(shown); }

}  // namespace

WorkspaceLayout::WorkspaceLayout(Factory factory, QWidget* parent) : QStackedWidget(parent), factory_(std::move(factory)) {
    setObjectName("workspaceLayout");
}

QWidget* WorkspaceLayout::panel(Panel which) {
    auto& made = panels_[which];
    if (!made) made = factory_(which);
    return made;
}

WorkspaceLayout::Page& WorkspaceLayout::page(WorkspaceType type) {
    auto& page = pages_[type];
    // A set root marks the page as built. Splitters a workspace does not use stay null, which
    // `splitters` relies on to skip them.
    if (page.root) return page;
    switch (type) {
    case WorkspaceType::edit:
    case WorkspaceType::effects:
        page.root = makeSplitter(Qt::Vertical, this);
        page.upper = makeSplitter(Qt::Horizontal, page.root, 300);
        if (type == WorkspaceType::effects) page.middle = makeSplitter(Qt::Vertical, page.upper);
        break;
    case WorkspaceType::color:
    case WorkspaceType::audio:
        page.root = makeSplitter(Qt::Vertical, this);
        page.upper = makeSplitter(Qt::Horizontal, page.root, 250);
        break;
    case WorkspaceType::deliver: page.root = makeSplitter(Qt::Horizontal, this); break;
    }
    // Passing data() without a length works because rawValue returns views of whole string
    // literals, which end in a null character; Edit's root becomes "workspaceContent.Edit".
    page.root->setObjectName("workspaceContent." + QString::fromUtf8(rawValue(type).data()));
    addWidget(page.root);
    return page;
}

std::vector<QSplitter*> WorkspaceLayout::splitters(WorkspaceType type) const {
    const auto found = pages_.find(type);
    if (found == pages_.end() || !found->second.root) return {};
    std::vector<QSplitter*> all{found->second.root};
    if (found->second.upper) all.push_back(found->second.upper);
    if (found->second.middle) all.push_back(found->second.middle);
    return all;
}

void WorkspaceLayout::remember(WorkspaceType type) {
    std::vector<QList<int>> sizes;
    for (auto* splitter : splitters(type)) sizes.push_back(splitter->sizes());
    sizes_[type] = std::move(sizes);
}

// Moving a panel out of a splitter and back loses its share: the workspace gets back what it had.
void WorkspaceLayout::restoreSizes(WorkspaceType type) {
    const auto kept = sizes_.find(type);
    if (kept == sizes_.end()) return;
    const auto all = splitters(type);
    for (std::size_t i = 0; i < all.size() && i < kept->second.size(); ++i) {
        // setSizes assigns by position, so a list made for another number of widgets is skipped:
        // Edit's upper splitter holds three, hidden ones included, and a kept list of two leaves
        // it as it is.
        if (kept->second[i].size() == all[i]->count()) all[i]->setSizes(kept->second[i]);
    }
}

void WorkspaceLayout::install(WorkspaceType type, const WorkspaceConfiguration& configuration) {
    // Must come before the `place` calls, which take the viewer and other shared panels out of the
    // old splitters and so change the sizes those report.
    if (current_ && *current_ != type) remember(*current_);
    auto& p = page(type);
    const auto& c = configuration;
    switch (type) {
    case WorkspaceType::edit:
        place(*p.upper, {panel(Panel::sidebar), panel(Panel::viewer), panel(Panel::inspector)});
        place(*p.root, {p.upper, panel(Panel::timeline)});
        showIf(panel(Panel::sidebar), c.showSidebar);
        showIf(panel(Panel::inspector), c.showInspector);
        break;
    case WorkspaceType::color:
        place(*p.upper, {panel(Panel::viewer), panel(Panel::scopes)});
        place(*p.root, {p.upper, panel(Panel::colorGrading), panel(Panel::timeline)});
        showIf(panel(Panel::scopes), c.showScopes);
        showIf(panel(Panel::colorGrading), c.showColorGrading);
        break;
    case WorkspaceType::audio:
        place(*p.upper, {panel(Panel::viewer), panel(Panel::mixer)});
        place(*p.root, {p.upper, panel(Panel::timeline)});
        showIf(panel(Panel::mixer), c.showAudioMixer);
        break;
    case WorkspaceType::effects:
        place(*p.middle, {panel(Panel::viewer), panel(Panel::nodeEditor)});
        place(*p.upper, {panel(Panel::sidebar), p.middle, panel(Panel::inspector)});
        place(*p.root, {p.upper, panel(Panel::timeline)});
        showIf(panel(Panel::sidebar), c.showSidebar);
        showIf(panel(Panel::inspector), c.showInspector);
        break;
    case WorkspaceType::deliver: place(*p.root, {panel(Panel::viewer), panel(Panel::deliver)}); break;
    }
    showIf(panel(Panel::viewer), true);
    // Deliver has no place for the timeline, and asking `panel` for it could build one that sits
    // in no splitter.
    if (type != WorkspaceType::deliver) showIf(panel(Panel::timeline), true);
    // The count check in `restoreSizes` can pass only once the panels are in place.
    restoreSizes(type);
    setCurrentWidget(p.root);
    current_ = type;
}

QByteArray WorkspaceLayout::saveState() const {
    // Works on a copy, in which the current workspace's entry is replaced by its live sizes: the
    // one in sizes_ dates from when it was last left or restored.
    auto sizes = sizes_;
    if (current_) {
        std::vector<QList<int>> now;
        for (auto* splitter : splitters(*current_)) now.push_back(splitter->sizes());
        sizes[*current_] = std::move(now);
    }
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The data holds version 1 and the number of workspaces, then for each its enum value, its
    // number of lists and the lists themselves.
    out << quint32(1) << quint32(sizes.size());
    for (const auto& [type, lists] : sizes) {
        out << quint32(static_cast<int>(type)) << quint32(lists.size());
        for (const auto& list : lists) out << list;
    }
    return state;
}

void WorkspaceLayout::restoreState(const QByteArray& state) {
    QDataStream in(state);
    quint32 version = 0, count = 0;
    in >> version >> count;
    if (in.status() != QDataStream::Ok || version != 1 || count > allWorkspaceTypes.size()) return;
    // Filled apart from sizes_, so data that turns out bad halfway changes nothing.
    std::map<WorkspaceType, std::vector<QList<int>>> read;
    for (quint32 i = 0; i < count; ++i) {
        quint32 type = 0, lists = 0;
        in >> type >> lists;
        // The number indexes allWorkspaceTypes, which must therefore list the types in enum order.
        // Three lists are the limit because a page has at most a root, an upper and a middle
        // splitter.
        if (in.status() != QDataStream::Ok || type >= allWorkspaceTypes.size() || lists > 3) return;
        auto& into = read[allWorkspaceTypes[type]];
        for (quint32 j = 0; j < lists; ++j) {
            QList<int> list;
            in >> list;
            if (in.status() != QDataStream::Ok || list.size() > 4) return;
            for (int size : list)
                if (size < 0 || size > 100000) return;
            into.push_back(std::move(list));
        }
    }
    sizes_ = std::move(read);
    if (current_) restoreSizes(*current_);
}

}  // namespace OrvantaApp
