#pragma once
// The editor rows of an effect's parameters on an effect card.
//
// DescriptorParameterRow edits one parameter of a catalogue effect with the control its descriptor's kind
// calls for: a slider over min…max (float), a stepper (int), a switch (bool), a colour well (color), a
// read-only text (point), a menu of the options (choice, stored as the option's index) and an image-file
// chooser (string). It shows the value stored under the descriptor's name when it has the expected kind,
// else the descriptor's default (a string shows "None", a point "—" when nothing is stored).
//
// EffectParameterRow is the generic row of an effect without a catalogue entry: the stored value under its
// raw name, a slider over −2…2 for a float, the value's generic text for any other kind, "—" for none.
//
// Rows never change their own display: each change is one set-parameter command (a slider drag one undo
// step, see ParameterSender), and `refresh` shows what the handler stored. Main executor only.
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CoreMediaPlus/ParameterDescriptor.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "OrvantaApp/Inspector/ParameterSender.h"
#include "Platform/Core/Uuid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace EffectsEngine {
class EffectInstance;
}
namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

/// The case name and its payload: int(3), bool(true), string("a"), point(x: 6500.0, y: 0.0); doubles in
/// the shortest form that reads back the same, with at least one fractional digit.
std::string genericText(const CoreMediaPlus::ParameterValue& value);

/// A continuous slider over [minimum, maximum] in 1000 steps with the value beside it ("%.2f"); Shift gives
/// fine adjustment (FineSlider). Values the user moves it to come out of `edited`; a press and a release mark
/// a drag.
class FloatSliderControl final : public QWidget {
    Q_OBJECT
public:
    static constexpr int steps = 1000;
    FloatSliderControl(double minimum, double maximum, const QString& accessibleName, QWidget* parent);
    /// Shows `value` (the slider clamps it; the text shows it as it is). Ignored by the slider mid-drag.
    void display(double value);
    QSlider& slider() { return *slider_; }
    QString valueText() const;

Q_SIGNALS:
    void edited(double value);
    void dragStarted();
    void dragEnded();

private:
    double minimum_, maximum_;
    QSlider* slider_;
    QLabel* text_;
    bool showing_ = false;
};

class DescriptorParameterRow final : public QWidget {
    Q_OBJECT
public:
    /// Asks for an image file; none when cancelled. Replaceable (tests).
    using ImageChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;
    static void setImageChooser(ImageChooser chooser);

    DescriptorParameterRow(Platform::Core::Uuid clipID, std::shared_ptr<EffectsEngine::EffectInstance> effect,
                           CoreMediaPlus::ParameterDescriptor descriptor,
                           std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~DescriptorParameterRow() override;

    /// Reads the instance's stored value again.
    void refresh();
    /// The value as the row shows it: "%.2f" (float), the number (int), "on"/"off" (bool), the option
    /// (choice), the components "r, g, b, a" with two decimals (color), the file name or "None" (string), the text
    /// (point).
    QString shownText() const;
    const CoreMediaPlus::ParameterDescriptor& descriptor() const { return descriptor_; }
    FloatSliderControl* floatControl() const { return float_; }
    QComboBox* choice() const { return choice_; }
    QCheckBox* toggle() const { return toggle_; }
    QToolButton* increment() const { return increment_; }
    QPushButton* chooseButton() const { return choose_; }
    /// Sends a colour as the well would after the user picked it.
    void pickColor(const QColor& color);

private:
    void build();
    void send(CoreMediaPlus::ParameterValue value);

    Platform::Core::Uuid clipID_;
    std::shared_ptr<EffectsEngine::EffectInstance> effect_;
    CoreMediaPlus::ParameterDescriptor descriptor_;
    ParameterSender sender_;
    FloatSliderControl* float_ = nullptr;
    QLabel* text_ = nullptr;  // int value, point text, file name
    QToolButton* decrement_ = nullptr;
    QToolButton* increment_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    QToolButton* well_ = nullptr;
    QComboBox* choice_ = nullptr;
    QPushButton* choose_ = nullptr;
    std::int64_t intValue_ = 0;
    QColor color_;
};

class EffectParameterRow final : public QWidget {
    Q_OBJECT
public:
    EffectParameterRow(Platform::Core::Uuid clipID, Platform::Core::Uuid effectID, std::string parameterName,
                       std::optional<CoreMediaPlus::ParameterValue> value,
                       std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    /// Shows a new stored value of the same kind (the card builds a new row when the kind changes).
    void setValue(const std::optional<CoreMediaPlus::ParameterValue>& value);
    QString shownText() const;
    FloatSliderControl* floatControl() const { return float_; }

private:
    std::string parameterName_;
    ParameterSender sender_;
    FloatSliderControl* float_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace OrvantaApp
