/*
 * Shows a clip's effects as a column of cards and turns clicks on them into engine calls.
 * EffectsInspector::refresh pairs existing cards with the clip's current effects, and each card's
 * refresh re-reads its effect, rebuilding the parameter rows only when the set of rows to show has
 * changed. The enable and remove buttons start an engine task and leave the display to the next
 * refresh. Cards and inspector hold the engine weakly, so without it those clicks do nothing and
 * the list stays as it was.
 */
#include "OrvantaApp/Inspector/EffectsInspector.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/RemoveBackgroundParameters.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/Inspector/ParameterRows.h"

namespace OrvantaApp {

namespace {

using CoreMediaPlus::ParameterDescriptor;
namespace RB = EffectsEngine::RemoveBackgroundParameters;

constexpr std::string_view removeBackgroundID = "builtin.removeBackground";

}  // namespace

// Effects other than background removal show every parameter. For that one, mode 0 shows the blur,
// 1 the colour, 3 the text and the blur, and 2 none of these; its remaining parameters are shown
// in every mode. A mode that is not stored counts as 0.
bool isParameterVisible(const EffectsEngine::EffectInstance& effect, const ParameterDescriptor& descriptor) {
    if (effect.pluginID() != removeBackgroundID) return true;
    const auto mode = effect.parameters().intValue(std::string(RB::backgroundMode), 0);
    // Colour and text parameters are told by kind, not by name, so a further one added to this
    // effect would follow the same mode.
    if (descriptor.getIf<ParameterDescriptor::Color>()) return mode == 1;
    if (descriptor.getIf<ParameterDescriptor::String>()) return mode == 3;
    if (descriptor.getIf<ParameterDescriptor::Float>() && descriptor.name() == RB::backgroundBlur)
        return mode == 0 || mode == 3;
    return true;
}

// The closing refresh fills in the names, the switch and the rows, so it must come after
// rowsLayout_ and all header widgets exist.
EffectCardView::EffectCardView(Platform::Core::Uuid clipID, std::shared_ptr<EffectsEngine::EffectInstance> effect,
                               std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), clipID_(clipID), effect_(std::move(effect)), engine_(std::move(engine)) {
    setObjectName("effectCard");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(box);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(8, 6, 8, 8);
    stack->setSpacing(8);

    auto* header = new QHBoxLayout;
    expand_ = new QToolButton(box);
    expand_->setObjectName("expand");
    expand_->setAutoRaise(true);
    expand_->setAccessibleDescription("Show or hide the effect parameters");
    // Flipping expanded_ changes what rowsKey returns, which is how refresh learns to add or drop
    // the rows.
    connect(expand_, &QToolButton::clicked, this, [this] {
        expanded_ = !expanded_;
        refresh();
    });
    header->addWidget(expand_);
    name_ = PanelWidgets::caption(QString(), box);
    auto font = name_->font();
    font.setBold(true);
    name_->setFont(font);
    header->addWidget(name_);
    header->addStretch(1);
    enable_ = new QCheckBox(box);
    enable_->setObjectName("enable");
    enable_->setAccessibleDescription("Toggle whether this effect is applied to the clip");
    // `on` is the state the user asked for, taken before the box is set back: clicking an enabled
    // effect passes false, the box returns to checked, and the engine is asked for false. clicked
    // is not emitted by setChecked, so refresh cannot trigger this handler.
    connect(enable_, &QCheckBox::clicked, this, [this](bool on) {
        {
            // The switch shows the model: the handler's change comes back through refresh.
            const QSignalBlocker quiet(enable_);
            enable_->setChecked(effect_->isEnabled());
        }
        // The lambda captures nothing and takes its arguments by value, because a coroutine copies
        // parameters into its frame while captures would die with the temporary lambda. The shared
        // pointer keeps the engine alive until the task ends.
        if (const auto engine = engine_.lock())
            PanelWidgets::detach([](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clip,
                                    Platform::Core::Uuid effect, bool on) -> Platform::Core::Task<> {
                co_await engine->effects().toggleEffect(clip, effect, on);
            }(engine, clipID_, effect_->id(), on));
    });
    header->addWidget(enable_);
    remove_ = new QToolButton(box);
    remove_->setObjectName("remove");
    remove_->setAutoRaise(true);
    remove_->setIcon(appIcon("trash"));
    remove_->setStyleSheet("color: rgba(255, 59, 48, 178);");
    remove_->setAccessibleDescription("Delete this effect from the clip");
    // The card stays in place here; it goes when EffectsInspector::refresh no longer finds its
    // effect in the stack.
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (const auto engine = engine_.lock())
            PanelWidgets::detach([](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clip,
                                    Platform::Core::Uuid effect) -> Platform::Core::Task<> {
                co_await engine->effects().removeEffect(clip, effect);
            }(engine, clipID_, effect_->id()));
    });
    header->addWidget(remove_);
    stack->addLayout(header);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    stack->addLayout(rowsLayout_);
    refresh();
}

// Sums up which rows should be on show, so that refresh can tell a change of rows from a change of
// values. Three described parameters with the middle one hidden give "101".
std::string EffectCardView::rowsKey() const {
    if (!expanded_) return "collapsed";
    std::string key;
    if (const auto* entry = EffectsEngine::BuiltInEffects::descriptor(effect_->pluginID())) {
        for (const auto& descriptor : entry->parameterDescriptors)
            key += isParameterVisible(*effect_, descriptor) ? '1' : '0';
    } else {
        // One row per stored name; a float gets a slider, any other kind its text.
        for (const auto& name : effect_->parameters().allKeys()) {
            const auto value = effect_->parameters().get(name);
            // The kind is part of the key because it decides the row's control: a value that
            // changes kind forces a rebuild, a new value of the same kind does not.
            key += name + (value ? std::string(value->caseName()) : std::string()) + '\n';
        }
    }
    return key;
}

// deleteLater keeps the old rows alive until control is back in the event loop, so a row whose own
// signal led here stays valid; hiding takes them off the screen meanwhile.
void EffectCardView::rebuildRows() {
    for (auto* row : rows_) row->deleteLater();
    for (auto* row : rows_) row->hide();
    rows_.clear();
    if (!expanded_) return;
    if (const auto* entry = EffectsEngine::BuiltInEffects::descriptor(effect_->pluginID())) {
        for (const auto& descriptor : entry->parameterDescriptors) {
            if (!isParameterVisible(*effect_, descriptor)) continue;
            rows_.push_back(new DescriptorParameterRow(clipID_, effect_, descriptor, engine_, this));
        }
    } else {
        for (const auto& name : effect_->parameters().allKeys())
            rows_.push_back(
                new EffectParameterRow(clipID_, effect_->id(), name, effect_->parameters().get(name), engine_, this));
    }
    for (auto* row : rows_) rowsLayout_->addWidget(row);
}

void EffectCardView::refresh() {
    const auto name = QString::fromStdString(effect_->name());
    name_->setText(name);
    expand_->setIcon(appIcon(expanded_ ? "chevron.down" : "chevron.right"));
    expand_->setAccessibleName((expanded_ ? "Collapse " : "Expand ") + name);
    enable_->setAccessibleName("Enable " + name);
    remove_->setAccessibleName("Remove " + name);
    {
        const QSignalBlocker quiet(enable_);
        enable_->setChecked(effect_->isEnabled());
    }
    const auto key = rowsKey();
    // The value pass below is for rows that were kept; after a rebuild it is skipped.
    if (key != shownKey_) {
        shownKey_ = key;
        rebuildRows();
        return;
    }
    // A generic row carries its parameter's name in its object name, after a prefix of ten
    // characters. That prefix must keep its length, or the lookup asks for the wrong parameter.
    for (auto* row : rows_) {
        if (auto* described = qobject_cast<DescriptorParameterRow*>(row)) described->refresh();
        else if (auto* generic = qobject_cast<EffectParameterRow*>(row))
            generic->setValue(effect_->parameters().get(generic->objectName().mid(10).toStdString()));
    }
}

EffectsInspector::EffectsInspector(Platform::Core::Uuid clipID, std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                   QWidget* parent)
    : QWidget(parent), clipID_(clipID), engine_(std::move(engine)) {
    setObjectName("inspector.effects");
    auto* stack = PanelWidgets::scrollingStack(*this, 12);
    auto* content = stack->parentWidget();
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(12);
    stack->addLayout(cardsLayout_);
    empty_ = new QWidget(content);
    auto* emptyStack = new QVBoxLayout(empty_);
    emptyStack->setSpacing(8);
    emptyStack->addSpacing(20);
    auto* sparkles = PanelWidgets::symbol("sparkles", 22, empty_);
    sparkles->setAlignment(Qt::AlignCenter);
    sparkles->setEnabled(false);
    emptyStack->addWidget(sparkles);
    auto* title = new QLabel("No Effects", empty_);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(TextContrast::secondaryTextStyle());
    emptyStack->addWidget(title);
    auto* hint = PanelWidgets::caption("Add effects from the Effects browser", empty_, true);
    hint->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(hint);
    stack->addWidget(empty_);
    stack->addStretch(1);
    refresh();
}

// Asks for the widget's own hidden flag, since isVisible would also be false whenever the tab or
// its window is not on screen.
bool EffectsInspector::showsEmptyState() const { return !empty_->isHidden(); }

void EffectsInspector::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    // Showing the tab registers an empty stack for a clip that has none, as every reader of the store does.
    const auto stack = engine->effects().effects(clipID_);
    const auto& effects = stack->effects();
    // Cards move from cards_ to `next` in the order of the effects, so what is left in cards_
    // belongs to removed effects. With cards A, B, C and effects C, A, D, `next` becomes C, A and
    // a new D, and B is left over.
    std::vector<EffectCardView*> next;
    for (const auto& effect : effects) {
        // Matching is by the effect object itself. A reused card keeps its expanded state, while
        // an effect replaced by another object gets a new card.
        auto found = std::find_if(cards_.begin(), cards_.end(), [&](auto* card) { return card->effect() == effect; });
        if (found != cards_.end()) {
            next.push_back(*found);
            cards_.erase(found);
            next.back()->refresh();
        } else {
            next.push_back(new EffectCardView(clipID_, effect, engine_, this));
        }
    }
    // Deletion is deferred because a leftover card may still be handling a click.
    for (auto* gone : cards_) {
        gone->hide();
        gone->deleteLater();
    }
    cards_ = std::move(next);
    // Puts each card at its index, so after step i positions 0 to i are right. Leftover cards
    // still in the layout end up behind the current ones.
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cardsLayout_->removeWidget(cards_[i]);
        cardsLayout_->insertWidget(static_cast<int>(i), cards_[i]);
    }
    empty_->setHidden(!cards_.empty());
}

}  // namespace OrvantaApp
