#pragma once
// EffectsBrowserView: the built-in effects catalogue, narrowed by a category pill and by a search text
// (matched case-insensitively against the effect's name only), with an add button per effect that
// appends one instance to the selected clip (the first of the selection set's ids). The add buttons are
// enabled only while the timeline's selection holds a clip id. Main executor only.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "EffectsEngine/BuiltInEffectCategory.h"
#include "EffectsEngine/BuiltInEffectDescriptor.h"

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;

/// "Color", "Blur", "Sharpen", "Stylize", "Distortion", "Keying".
QString categoryDisplayName(EffectsEngine::BuiltInEffectCategory category);
/// The catalogue rows of the category (all without one) whose name contains `search` ignoring case, in
/// catalogue order; the search text is used as typed.
std::vector<const EffectsEngine::BuiltInEffectDescriptor*> filteredEffects(
    std::optional<EffectsEngine::BuiltInEffectCategory> category, const QString& search);

class EffectsBrowserView final : public QWidget {
    Q_OBJECT
public:
    explicit EffectsBrowserView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~EffectsBrowserView() override;

    QLineEdit& searchField() { return *search_; }
    QToolButton& clearButton() { return *clear_; }
    /// The pill of a category, or of "All" for none.
    QToolButton& pill(std::optional<EffectsEngine::BuiltInEffectCategory> category);
    /// The add buttons of the listed effects, in list order.
    std::vector<QToolButton*> addButtons() const;
    /// The names of the listed effects.
    QStringList listedNames() const;

private:
    void refilter();
    void refreshButtons();
    void addToSelectedClip(const EffectsEngine::BuiltInEffectDescriptor& descriptor);

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::optional<EffectsEngine::BuiltInEffectCategory> category_;
    QLineEdit* search_;
    QToolButton* clear_;
    std::vector<QToolButton*> pills_;
    QVBoxLayout* list_;
    std::vector<QWidget*> rows_;
    RepaintBridge* bridge_;
};

}  // namespace OrvantaApp
