/*
 * Shows the built-in effects as a filtered list under a search field and a row of category pills.
 * A pill click or a text change leads to `refilter`, which syncs the pills with `category_` and
 * rebuilds the rows from `filteredEffects`. Timeline changes take the lighter path to
 * `refreshButtons`, which only enables or disables the add buttons. The view holds the engine
 * weakly, so the code locks it before each use and copes with its absence.
 */
#include "OrvantaApp/EffectsBrowser/EffectsBrowserView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "CoreMediaPlus/NamedEnum.h"
#include "EffectsEngine/BuiltInEffects.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp {

namespace {

// The category bar shows no scroll bar, and its last pills lie past the sidebar's right edge: a mouse wheel
// turned over the bar moves it sideways, so every pill can be reached.
class SidewaysWheel final : public QObject {
public:
    /// Watches the bar and the pills already in it (the wheel reaches a pill first).
    explicit SidewaysWheel(QScrollArea& area) : QObject(&area), bar_(*area.horizontalScrollBar()) {
        // The children are collected once, here, so the filter must be created after the pills are
        // inside the scroll area. A pill added later would not be watched.
        area.viewport()->installEventFilter(this);
        for (auto* child : area.viewport()->findChildren<QWidget*>()) child->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // A sideways turn wins over a vertical one. Turning the wheel down gives -120, which
        // raises the bar's value by 60 and brings pills further right into view; `setValue` keeps
        // the result within the bar's range.
        const int turn = delta.x() != 0 ? delta.x() : delta.y();
        bar_.setValue(bar_.value() - turn / 2);  // a notch (120) moves 60 points
        // Consumes the event, so neither the pill nor the scroll area handles the same turn again.
        return true;
    }

private:
    QScrollBar& bar_;
};

using EffectsEngine::BuiltInEffectCategory;
using EffectsEngine::BuiltInEffectDescriptor;

// The order sets the order of the pills. Since "All" comes first in `pills_`, the category at
// index i belongs to the pill at i + 1.
constexpr BuiltInEffectCategory allCategories[] = {
    BuiltInEffectCategory::colorCorrection, BuiltInEffectCategory::blur,       BuiltInEffectCategory::sharpen,
    BuiltInEffectCategory::stylize,         BuiltInEffectCategory::distortion, BuiltInEffectCategory::keying};

QToolButton* makePill(const QString& name, QWidget* parent) {
    auto* pill = new QToolButton(parent);
    pill->setText(name);
    pill->setCheckable(true);
    pill->setAutoRaise(true);
    auto font = pill->font();
    // The floor also covers a font sized in pixels, for which `pointSizeF` returns -1. A 13 point
    // font becomes 11.5.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.5));
    pill->setFont(font);
    pill->setAccessibleName(name + " category");
    pill->setAccessibleDescription("Filter effects to the " + name + " category");
    pill->setStyleSheet(
        "QToolButton { padding: 4px 10px; border-radius: 10px; border: 0.5px solid rgba(128, 128, 128, 77); }"
        "QToolButton:checked { background: rgba(10, 132, 255, 51); border-color: rgb(10, 132, 255); }");
    return pill;
}

}  // namespace

QString categoryDisplayName(BuiltInEffectCategory category) {
    switch (category) {
    case BuiltInEffectCategory::colorCorrection:
        return "Color";
    case BuiltInEffectCategory::blur:
        return "Blur";
    case BuiltInEffectCategory::sharpen:
        return "Sharpen";
    case BuiltInEffectCategory::stylize:
        return "Stylize";
    case BuiltInEffectCategory::distortion:
        return "Distortion";
    case BuiltInEffectCategory::keying:
        return "Keying";
    }
    return {};
}

// The pointers refer to the catalogue's own descriptors, so the catalogue must outlive them; the
// add buttons keep them for as long as their rows exist.
std::vector<const BuiltInEffectDescriptor*> filteredEffects(std::optional<BuiltInEffectCategory> category,
                                                            const QString& search) {
    std::vector<const BuiltInEffectDescriptor*> kept;
    for (const auto& descriptor : EffectsEngine::BuiltInEffects::all()) {
        if (category && descriptor.category != *category) continue;
        // The text is not trimmed: "blur" finds "Gaussian Blur", but "blur " with a trailing space
        // does not.
        if (!search.isEmpty() && !QString::fromStdString(descriptor.name).contains(search, Qt::CaseInsensitive))
            continue;
        kept.push_back(&descriptor);
    }
    return kept;
}

EffectsBrowserView::EffectsBrowserView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.effectsBrowser");
    setAccessibleName("Effects Browser");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(PanelWidgets::headerBar("Effects", this));
    stack->addWidget(PanelWidgets::divider(this));

    auto* searchBar = new QWidget(this);
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchRow->addWidget(PanelWidgets::symbol("magnifyingglass", 14, searchBar));
    search_ = new QLineEdit(searchBar);
    search_->setObjectName("effectsSearch");
    search_->setPlaceholderText("Search Effects");
    search_->setFrame(false);
    searchRow->addWidget(search_, 1);
    clear_ = new QToolButton(searchBar);
    clear_->setObjectName("clearSearch");
    clear_->setIcon(appIcon("xmark.circle.fill"));
    clear_->setAutoRaise(true);
    clear_->setAccessibleName("Clear search");
    clear_->setAccessibleDescription("Clear the effects search field");
    clear_->hide();
    searchRow->addWidget(clear_);
    stack->addWidget(searchBar);
    stack->addWidget(PanelWidgets::divider(this));

    auto* pillScroll = new QScrollArea(this);
    pillScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillScroll->setFrameShape(QFrame::NoFrame);
    pillScroll->setWidgetResizable(true);
    auto* pills = new QWidget(pillScroll);
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(8, 6, 8, 6);
    pillRow->setSpacing(6);
    pills_.push_back(makePill("All", pills));
    for (auto category : allCategories) pills_.push_back(makePill(categoryDisplayName(category), pills));
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        pills_[i]->setObjectName(i == 0 ? QString("pill.all")
                                        : "pill." +
                                              QString::fromUtf8(CoreMediaPlus::rawValue(allCategories[i - 1]).data()));
        pillRow->addWidget(pills_[i]);
        connect(pills_[i], &QToolButton::clicked, this, [this, i] {
            // `i` is captured by value, so each pill keeps its own index after the loop has ended.
            // Index 0 clears the category, which lets the whole catalogue through.
            category_ = i == 0 ? std::nullopt : std::optional(allCategories[i - 1]);
            refilter();
        });
    }
    pillRow->addStretch(1);
    pillScroll->setWidget(pills);
    // Both scroll bars are off, so the height is fixed to what the pills need and the list below
    // gets the remaining space.
    pillScroll->setFixedHeight(pills->sizeHint().height() + 2);
    // Must follow `setWidget`, which places the pills under the viewport that the filter searches.
    // The scroll area owns the filter as its parent.
    new SidewaysWheel(*pillScroll);
    stack->addWidget(pillScroll);
    stack->addWidget(PanelWidgets::divider(this));

    auto* listScroll = new QScrollArea(this);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setWidgetResizable(true);
    auto* listContent = new QWidget(listScroll);
    auto* listOuter = new QVBoxLayout(listContent);
    listOuter->setContentsMargins(8, 4, 8, 4);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    listOuter->addLayout(list_);
    // The stretch takes the free space below the rows, so a short list stays at the top.
    listOuter->addStretch(1);
    listScroll->setWidget(listContent);
    stack->addWidget(listScroll, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { refilter(); });
    // Clearing changes the text, so the rebuild follows through `textChanged` and needs no call
    // here.
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });

    bridge_ = new RepaintBridge(*this, [this] { refreshButtons(); });
    bridge_->watch(engine->timeline().changed());
    // The first fill comes last, because `refilter` uses the clear button, the pills and the list
    // layout made above.
    refilter();
}

EffectsBrowserView::~EffectsBrowserView() = default;

QToolButton& EffectsBrowserView::pill(std::optional<BuiltInEffectCategory> category) {
    if (!category) return *pills_.front();
    for (std::size_t i = 0; i < std::size(allCategories); ++i)
        if (allCategories[i] == *category) return *pills_[i + 1];
    // A category without a pill falls back to "All", so the returned reference is always valid.
    return *pills_.front();
}

void EffectsBrowserView::refilter() {
    clear_->setVisible(!search_->text().isEmpty());
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        // An empty `category_` equals no category, so exactly one pill ends up checked. This also
        // restores a pill that was already selected and unchecked itself when clicked.
        // `setChecked` does not emit `clicked`, so the loop cannot start another refilter.
        const bool selected = i == 0 ? !category_ : category_ == allCategories[i - 1];
        pills_[i]->setChecked(selected);
    }
    for (auto* row : rows_) {
        // `deleteLater` leaves the old rows alive until the event loop runs again. Hiding them
        // takes them off the screen and out of the layout's space at once.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (const auto* descriptor : filteredEffects(category_, search_->text())) {
        auto* row = new QWidget(this);
        row->setObjectName("effectRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const auto name = QString::fromStdString(descriptor->name);
        auto* title = new QLabel(name, row);
        title->setObjectName("effectName");
        texts->addWidget(title);
        texts->addWidget(PanelWidgets::caption(categoryDisplayName(descriptor->category), row, true));
        layout->addLayout(texts, 1);
        auto* add = new QToolButton(row);
        add->setObjectName("addEffect");
        add->setIcon(appIcon("plus.circle"));
        add->setAutoRaise(true);
        add->setToolTip("Add to selected clip");
        add->setAccessibleName("Add " + name);
        add->setAccessibleDescription("Apply this effect to the currently selected clip");
        // Captures the catalogue pointer rather than anything owned by the row, so the row's
        // lifetime does not matter to the descriptor.
        connect(add, &QToolButton::clicked, this, [this, descriptor] { addToSelectedClip(*descriptor); });
        layout->addWidget(add);
        list_->addWidget(row);
        rows_.push_back(row);
    }
    // New buttons start out enabled, so they have to be matched to the current selection after
    // each rebuild.
    refreshButtons();
}

void EffectsBrowserView::refreshButtons() {
    const auto engine = engine_.lock();
    // An engine that is gone counts as no selection, which disables the buttons.
    const bool selected = engine && !engine->timeline().selection().selectedClipIDs.empty();
    for (auto* add : addButtons()) add->setEnabled(selected);
}

std::vector<QToolButton*> EffectsBrowserView::addButtons() const {
    std::vector<QToolButton*> buttons;
    // Finds the button by the object name given in `refilter`. Renaming it in one place only would
    // put null pointers in the list, which `refreshButtons` dereferences.
    for (auto* row : rows_) buttons.push_back(row->findChild<QToolButton*>("addEffect"));
    return buttons;
}

QStringList EffectsBrowserView::listedNames() const {
    QStringList names;
    for (auto* row : rows_) names << row->findChild<QLabel*>("effectName")->text();
    return names;
}

void EffectsBrowserView::addToSelectedClip(const BuiltInEffectDescriptor& descriptor) {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& ids = engine->timeline().selection().selectedClipIDs;
    // Checked again at click time, since `begin` of an empty selection must not be dereferenced.
    if (ids.empty()) return;
    // The coroutine lambda captures nothing and takes its data as parameters. Parameters are
    // copied into the coroutine frame, whereas captures would die with the temporary lambda while
    // `addEffect` is still awaited.
    PanelWidgets::detach([](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clip,
                            std::string pluginID, std::string name) -> Platform::Core::Task<> {
        co_await engine->effects().addEffect(clip, std::move(pluginID), std::move(name));
    }(engine, *ids.begin(), descriptor.id, descriptor.name));
}

}  // namespace OrvantaApp
