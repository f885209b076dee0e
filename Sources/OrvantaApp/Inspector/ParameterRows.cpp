/*
 * Turns stored effect parameters into editing controls and the user's edits into set-parameter
 * commands. For a catalogue parameter, build creates the control for the descriptor's kind once
 * and refresh fills it from the shared effect instance; a generic row picks its control from the
 * kind of its first value and is then fed through setValue. Edits go the other way, from a
 * control's signal to the row's ParameterSender, and the new value reaches the display when the
 * row is next refreshed. Both kinds of row use FloatSliderControl for floats, which keeps values
 * written by the program from coming back out as edits.
 */
#include "OrvantaApp/Inspector/ParameterRows.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "EffectsEngine/EffectInstance.h"
#include "OrvantaApp/Common/FineSlider.h"
#include "OrvantaApp/Common/PanelWidgets.h"

namespace OrvantaApp {

namespace {

using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;

std::string number(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, written.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // n: inf and nan stay as they are
    return text;
}

// The fixed width makes the controls of rows stacked in a card start at the same x, however long
// their labels are.
QLabel* rowLabel(const QString& text, int width, QWidget* parent) {
    auto* label = PanelWidgets::caption(text, parent, true);
    label->setFixedWidth(width);
    // A label longer than its column ends in an ellipsis; the whole text is its tooltip and accessible name.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
    label->setAccessibleName(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// "/media/sky.png" gives "sky.png". A path ending in a separator, such as "/media/", has an empty
// file name and is shown whole instead of as a blank.
QString fileNameOf(const std::string& path) {
    if (path.empty()) return "None";
    const auto name = std::filesystem::path(path).filename().string();
    return QString::fromStdString(name.empty() ? path : name);
}

std::optional<std::filesystem::path> chooseImageWithDialog(QWidget* parent) {
    const auto name = QFileDialog::getOpenFileName(
        parent, "Choose Image", QString(), "Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.heic *.webp *.exr)");
    // A cancelled dialog returns an empty name; passing that on as none lets the caller send
    // nothing, so the stored path survives.
    if (name.isEmpty()) return std::nullopt;
    return std::filesystem::path(name.toStdString());
}

// One chooser shared by all rows and returned by reference so that setImageChooser can assign to
// it. Rows look it up at each click, so a replacement also reaches rows that already exist.
DescriptorParameterRow::ImageChooser& imageChooser() {
    static DescriptorParameterRow::ImageChooser chooser = chooseImageWithDialog;
    return chooser;
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(28, 14);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

// if constexpr discards the branches that don't fit the payload's type, so each may use members
// only its own kind has. The last branch takes whatever remains and needs a width and a height; a
// new kind without them fails to compile here until it gets a branch of its own.
std::string genericText(const ParameterValue& value) {
    const std::string name(value.caseName());
    return std::visit(
        [&](const auto& payload) -> std::string {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, ParameterValue::Float>) return name + "(" + number(payload.value) + ")";
            else if constexpr (std::is_same_v<T, ParameterValue::Int>)
                return name + "(" + std::to_string(payload.value) + ")";
            else if constexpr (std::is_same_v<T, ParameterValue::Bool>)
                return name + (payload.value ? "(true)" : "(false)");
            else if constexpr (std::is_same_v<T, ParameterValue::String>) return name + "(\"" + payload.value + "\")";
            else if constexpr (std::is_same_v<T, ParameterValue::Color>)
                return name + "(r: " + number(payload.r) + ", g: " + number(payload.g) + ", b: " + number(payload.b) +
                       ", a: " + number(payload.a) + ")";
            else if constexpr (std::is_same_v<T, ParameterValue::Point>)
                return name + "(x: " + number(payload.x) + ", y: " + number(payload.y) + ")";
            else return name + "(width: " + number(payload.width) + ", height: " + number(payload.height) + ")";
        },
        value.payload());
}

// A maximum below the minimum is raised to it, which leaves an empty range, and the slider is then
// created with 0 steps.
FloatSliderControl::FloatSliderControl(double minimum, double maximum, const QString& accessibleName, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(std::max(minimum, maximum)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    slider_ = new FineSlider(maximum_ > minimum_ ? steps : 0, this);
    slider_->setAccessibleName(accessibleName);
    layout->addWidget(slider_, 1);
    text_ = PanelWidgets::caption(QString(), this, false, true);
    text_->setFixedWidth(40);
    text_->setAlignment(Qt::AlignCenter);
    layout->addWidget(text_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // Without this check a value written by display would return as an edit rounded to the
        // slider's grid: over 0…1 a stored 0.12345 sits at position 123 and would be sent back as
        // 0.123.
        if (showing_) return;
        // Over −2…2 position 750 gives −2 + 4 × 750 / 1000 = 1.0. The span is a double and is
        // multiplied first, so the division is not an integer one.
        Q_EMIT edited(minimum_ + (maximum_ - minimum_) * position / steps);
    });
    connect(slider_, &QSlider::sliderPressed, this, &FloatSliderControl::dragStarted);
    connect(slider_, &QSlider::sliderReleased, this, &FloatSliderControl::dragEnded);
}

// The text and the accessible description are updated even during a drag, so the number follows
// the stored value while the handle stays with the user.
void FloatSliderControl::display(double value) {
    const auto text = QString::asprintf("%.2f", value);
    text_->setText(text);
    slider_->setAccessibleDescription(text);
    if (slider_->isSliderDown()) return;  // the hand on the slider decides where it is
    const double span = maximum_ - minimum_;
    // Over −2…2 a value of 0.5 gives 0.625 and so position 625; a value of 5 stops at 1000 while
    // the text says 5.00. An empty range or a non-finite value goes to the left end, which avoids
    // a division by zero and rounding a NaN.
    const double fraction = span > 0 && std::isfinite(value) ? std::clamp((value - minimum_) / span, 0.0, 1.0) : 0.0;
    // setValue emits valueChanged before it returns, so the flag covers exactly the change made
    // here.
    showing_ = true;
    slider_->setValue(static_cast<int>(std::lround(fraction * steps)));
    showing_ = false;
}

QString FloatSliderControl::valueText() const { return text_->text(); }

// An empty chooser restores the file dialog, so the shared function can be called without testing
// it first; calling an empty std::function would throw.
void DescriptorParameterRow::setImageChooser(ImageChooser chooser) {
    imageChooser() = chooser ? std::move(chooser) : ImageChooser(chooseImageWithDialog);
}

// effect must not be null. sender_ takes the id from the member effect_, since the parameter has
// been moved from by then; this relies on effect_ being declared before sender_.
DescriptorParameterRow::DescriptorParameterRow(Platform::Core::Uuid clipID,
                                               std::shared_ptr<EffectsEngine::EffectInstance> effect,
                                               ParameterDescriptor descriptor,
                                               std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent),
      clipID_(clipID),
      effect_(std::move(effect)),
      descriptor_(std::move(descriptor)),
      sender_(std::move(engine), clipID, effect_->id()) {
    setObjectName(QString::fromStdString("parameter." + descriptor_.name()));
    // build has to come first, because refresh uses the controls without testing them for null.
    build();
    refresh();
}

DescriptorParameterRow::~DescriptorParameterRow() = default;

// Creates the control for the descriptor's kind and leaves the pointers of the other kinds null.
// refresh tests the kinds in the same order, and shownText tells them apart by which pointers are
// set, so a new kind needs a branch in all three. The final branch handles strings.
void DescriptorParameterRow::build() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto label = QString::fromStdString(descriptor_.displayName());
    layout->addWidget(rowLabel(label, 90, this));
    const auto name = descriptor_.name();
    if (const auto* d = descriptor_.getIf<ParameterDescriptor::Float>()) {
        float_ = new FloatSliderControl(d->min, d->max, label, this);
        connect(float_, &FloatSliderControl::edited, this,
                [this](double value) { send(ParameterValue::ofFloat(value)); });
        // The drag signals bracket the edits sent in between, which lets the sender treat them as
        // one gesture.
        connect(float_, &FloatSliderControl::dragStarted, this, [this] { sender_.beginDrag(); });
        connect(float_, &FloatSliderControl::dragEnded, this, [this] { sender_.endDrag(); });
        layout->addWidget(float_, 1);
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Int>()) {
        decrement_ = new QToolButton(this);
        decrement_->setText("−");
        decrement_->setAccessibleName("Decrement " + label);
        increment_ = new QToolButton(this);
        increment_->setText("+");
        increment_->setAccessibleName("Increment " + label);
        text_ = PanelWidgets::caption(QString(), this, false, true);
        // std::clamp requires its lower bound not to exceed the upper one, so a reversed range is
        // reduced to its minimum.
        const auto minimum = d->min, maximum = std::max(d->min, d->max);
        connect(decrement_, &QToolButton::clicked, this, [this, minimum, maximum] {
            // The step starts from the value last read by refresh. With a range of 0…10 and a
            // stored 15, this sends clamp(14) = 10, while the increment button does nothing.
            // Testing before subtracting also keeps the lowest integer from overflowing.
            if (intValue_ > minimum) send(ParameterValue::ofInt(std::clamp(intValue_ - 1, minimum, maximum)));
        });
        connect(increment_, &QToolButton::clicked, this, [this, minimum, maximum] {
            // The mirror case: with 0…10 and a stored −3, this sends clamp(−2) = 0, and the test
            // rules out overflow at the largest integer.
            if (intValue_ < maximum) send(ParameterValue::ofInt(std::clamp(intValue_ + 1, minimum, maximum)));
        });
        layout->addWidget(text_, 1);
        layout->addWidget(decrement_);
        layout->addWidget(increment_);
    } else if (descriptor_.getIf<ParameterDescriptor::Bool>()) {
        toggle_ = new QCheckBox(this);
        toggle_->setAccessibleName(label);
        // clicked is emitted for user actions but not for the setChecked in refresh, so showing a
        // stored value sends no command.
        connect(toggle_, &QCheckBox::clicked, this, [this](bool on) { send(ParameterValue::ofBool(on)); });
        layout->addWidget(toggle_);
        layout->addStretch(1);
    } else if (descriptor_.getIf<ParameterDescriptor::Color>()) {
        well_ = new QToolButton(this);
        well_->setAccessibleName(label);
        connect(well_, &QToolButton::clicked, this, [this, label] {
            // The dialog opens on the colour currently shown. Cancelling returns an invalid
            // colour, and nothing is sent.
            const auto picked = QColorDialog::getColor(color_, this, label, QColorDialog::ShowAlphaChannel);
            if (picked.isValid()) pickColor(picked);
        });
        layout->addWidget(well_);
        layout->addStretch(1);
    } else if (descriptor_.getIf<ParameterDescriptor::Point>()) {
        text_ = PanelWidgets::caption(QString(), this, false, true);
        layout->addWidget(text_, 1);
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Choice>()) {
        choice_ = new QComboBox(this);
        choice_->setAccessibleName(label);
        for (const auto& option : d->options) choice_->addItem(QString::fromStdString(option));
        // activated reports only a choice made by the user, unlike currentIndexChanged, which
        // setCurrentIndex in refresh would also trigger.
        connect(choice_, &QComboBox::activated, this, [this](int index) { send(ParameterValue::ofInt(index)); });
        layout->addWidget(choice_, 1);
    } else {
        text_ = PanelWidgets::caption(QString(), this);
        // A label guesses its format by default, so a file name containing something like a tag
        // could otherwise be rendered as rich text.
        text_->setTextFormat(Qt::PlainText);
        layout->addWidget(text_, 1);
        choose_ = new QPushButton("Choose…", this);
        choose_->setAccessibleName("Choose " + label);
        connect(choose_, &QPushButton::clicked, this, [this] {
            if (const auto path = imageChooser()(this)) send(ParameterValue::ofString(path->string()));
        });
        layout->addWidget(choose_);
    }
}

// Reads from the effect instance shared with the rest of the application, so it shows the current
// values without being handed any.
void DescriptorParameterRow::refresh() {
    const auto& values = effect_->parameters();
    const auto& name = descriptor_.name();
    if (const auto* d = descriptor_.getIf<ParameterDescriptor::Float>()) {
        float_->display(values.floatValue(name, d->defaultValue));
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Int>()) {
        // Kept as a number because the stepper buttons compute their next value from it.
        intValue_ = values.intValue(name, d->defaultValue);
        text_->setText(QString::number(static_cast<qlonglong>(intValue_)));
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Bool>()) {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(values.boolValue(name, d->defaultValue));
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Color>()) {
        const auto stored = values.get(name);
        const auto* c = stored ? stored->getIf<ParameterValue::Color>() : nullptr;
        // Brings each component into 0…1 for display: 1.4 becomes 1.0 and NaN becomes 0. The
        // stored value is untouched, but the swatch, shownText and the colour dialog's starting
        // colour all use the adjusted one.
        const auto component = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
        color_ = c ? QColor::fromRgbF(component(c->r), component(c->g), component(c->b), component(c->a))
                   : QColor::fromRgbF(component(d->defaultR), component(d->defaultG), component(d->defaultB),
                                      component(d->defaultA));
        well_->setIcon(swatch(color_));
    } else if (descriptor_.getIf<ParameterDescriptor::Point>()) {
        const auto stored = values.get(name);
        text_->setText(stored ? QString::fromStdString(genericText(*stored)) : QString("—"));
    } else if (const auto* d = descriptor_.getIf<ParameterDescriptor::Choice>()) {
        // The range test below runs on the stored index before it is narrowed to int, so a very
        // large one can't wrap round to a real option.
        const auto index = values.intValue(name, d->defaultIndex);
        const QSignalBlocker quiet(choice_);
        // An index naming no option shows no option.
        choice_->setCurrentIndex(index >= 0 && index < choice_->count() ? static_cast<int>(index) : -1);
    } else {
        const auto stored = values.get(name);
        const auto* s = stored ? stored->getIf<ParameterValue::String>() : nullptr;
        const auto text = fileNameOf(s ? s->value : std::string());
        // Eliding in the middle keeps the start of the name and its extension visible within 140
        // pixels. The full name goes into the tooltip and into the property that shownText reads,
        // so that text doesn't depend on font or width.
        text_->setText(text_->fontMetrics().elidedText(text, Qt::ElideMiddle, 140));
        text_->setToolTip(text);
        text_->setProperty("fileName", text);
    }
}

QString DescriptorParameterRow::shownText() const {
    if (float_) return float_->valueText();
    if (toggle_) return toggle_->isChecked() ? "on" : "off";
    if (choice_) return choice_->currentText();
    if (well_)
        return QString::asprintf("%.2f, %.2f, %.2f, %.2f", color_.redF(), color_.greenF(), color_.blueF(),
                                 color_.alphaF());
    // Must come before the plain text case: a string row has text_ as well, but its label may hold
    // the shortened name.
    if (choose_) return text_->property("fileName").toString();
    return text_->text();
}

// An invalid colour is sent as opaque black. Others are converted to RGB first, so a colour held
// in another model such as HSV is stored by its red, green and blue.
void DescriptorParameterRow::pickColor(const QColor& color) {
    const auto srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    send(ParameterValue::ofColor(srgb.redF(), srgb.greenF(), srgb.blueF(), color.isValid() ? srgb.alphaF() : 1.0));
}

// Edits from all the controls of this row meet here; the value goes to the sender under the
// descriptor's name, and no field of the row changes.
void DescriptorParameterRow::send(ParameterValue value) { sender_.send(descriptor_.name(), std::move(value)); }

// The kind of the initial value decides between slider and text for the row's whole life. Unlike
// DescriptorParameterRow, this row holds no effect instance, so its owner must pass new values to
// setValue.
EffectParameterRow::EffectParameterRow(Platform::Core::Uuid clipID, Platform::Core::Uuid effectID,
                                       std::string parameterName, std::optional<ParameterValue> value,
                                       std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), parameterName_(std::move(parameterName)), sender_(std::move(engine), clipID, effectID) {
    setObjectName(QString::fromStdString("parameter." + parameterName_));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto label = QString::fromStdString(parameterName_);
    layout->addWidget(rowLabel(label, 80, this));
    if (value && value->holds<ParameterValue::Float>()) {
        // There is no descriptor to supply a range, so the bounds are fixed and one slider step is
        // 4 / 1000 = 0.004. A stored 5 puts the handle at the right end with the text 5.00, and
        // moving the handle sends a value within the bounds.
        float_ = new FloatSliderControl(-2.0, 2.0, label, this);
        connect(float_, &FloatSliderControl::edited, this,
                [this](double v) { sender_.send(parameterName_, ParameterValue::ofFloat(v)); });
        connect(float_, &FloatSliderControl::dragStarted, this, [this] { sender_.beginDrag(); });
        connect(float_, &FloatSliderControl::dragEnded, this, [this] { sender_.endDrag(); });
        layout->addWidget(float_, 1);
    } else {
        text_ = PanelWidgets::caption(QString(), this, !value, value.has_value());
        layout->addWidget(text_, 1);
    }
    setValue(value);
}

// A slider row given no value or one of another kind keeps its last display; a text row accepts
// any kind.
void EffectParameterRow::setValue(const std::optional<ParameterValue>& value) {
    if (float_) {
        const auto* f = value ? value->getIf<ParameterValue::Float>() : nullptr;
        if (f) float_->display(f->value);
    } else {
        text_->setText(value ? QString::fromStdString(genericText(*value)) : QString("—"));
    }
}

QString EffectParameterRow::shownText() const { return float_ ? float_->valueText() : text_->text(); }

}  // namespace OrvantaApp
