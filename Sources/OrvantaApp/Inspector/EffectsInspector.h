#pragma once
// The inspector's Effects tab: one card per effect instance of the followed clip's stack, in stack order.
// A card's header expands or collapses it, switches the effect on or off and removes it (each one command
// through the effects facade); an expanded card shows the parameter rows — the catalogue's descriptors in
// catalogue order for a built-in effect, the stored values by ascending name for any other. Background
// removal shows its colour row only in mode 1 (solid colour), its image row only in mode 3 (image) and its
// blur row only in modes 0 and 3.
//
// Cards are kept while their effect stays in the stack (so a card keeps its expanded state) and the rows of
// a card are rebuilt only when which rows show changes; otherwise `refresh` re-reads the values, so a
// slider under the user's hand survives the updates its own drag causes. Main executor only.
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "Platform/Core/Uuid.h"

class QCheckBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace EffectsEngine {
class EffectInstance;
}
namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

/// Whether the card shows the descriptor's row: always, except the background rows of background removal,
/// which follow its stored mode (an absent or non-int mode counts as 0).
bool isParameterVisible(const EffectsEngine::EffectInstance& effect,
                        const CoreMediaPlus::ParameterDescriptor& descriptor);

class EffectCardView final : public QWidget {
    Q_OBJECT
public:
    EffectCardView(Platform::Core::Uuid clipID, std::shared_ptr<EffectsEngine::EffectInstance> effect,
                   std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);

    void refresh();
    bool isExpanded() const { return expanded_; }
    const std::shared_ptr<EffectsEngine::EffectInstance>& effect() const { return effect_; }
    QToolButton& expandButton() { return *expand_; }
    QCheckBox& enableSwitch() { return *enable_; }
    QToolButton& removeButton() { return *remove_; }
    /// The rows shown, in order (empty while collapsed).
    std::vector<QWidget*> rows() const { return rows_; }

private:
    std::string rowsKey() const;
    void rebuildRows();

    Platform::Core::Uuid clipID_;
    std::shared_ptr<EffectsEngine::EffectInstance> effect_;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    bool expanded_ = true;
    QToolButton* expand_;
    QLabel* name_;
    QCheckBox* enable_;
    QToolButton* remove_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> rows_;
    std::string shownKey_;
};

class EffectsInspector final : public QWidget {
    Q_OBJECT
public:
    EffectsInspector(Platform::Core::Uuid clipID, std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                     QWidget* parent = nullptr);
    void refresh();
    std::vector<EffectCardView*> cards() const { return cards_; }
    bool showsEmptyState() const;

private:
    Platform::Core::Uuid clipID_;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QVBoxLayout* cardsLayout_;
    QWidget* empty_;
    std::vector<EffectCardView*> cards_;
};

}  // namespace OrvantaApp
