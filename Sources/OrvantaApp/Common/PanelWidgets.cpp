/*
 * Builds the small widgets that panels are put together from, and starts tasks that nobody waits
 * for. Each builder creates its widgets under the Qt parent it is given, which then owns them, and
 * hands back either the finished widget or the layout the caller goes on filling. Both detach
 * overloads end in guarded, which runs on the main executor and turns a thrown error into one
 * callback there.
 */
#include "OrvantaApp/Common/PanelWidgets.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/LiquidGlass.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaApp::PanelWidgets {

namespace {

// Both arguments are taken by value so that they live in the coroutine frame until the task ends.
// The error text goes into a local because co_await is not allowed inside a catch handler, so the
// switch of executor has to follow the try block.
Platform::Core::Task<> guarded(Platform::Core::Task<> work, std::function<void(const std::string&)> failed) {
    std::string error;
    try {
        co_await std::move(work);
        co_return;
    } catch (const std::exception& thrown) {
        error = thrown.what();
    } catch (...) {
        error = "unknown error";
    }
    // The task may have thrown while on another thread; return to the main executor before failed
    // runs, since it may touch widgets.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failed) failed(error);
}

}  // namespace

QFrame* divider(QWidget* parent, bool horizontal) {
    auto* line = new QFrame(parent);
    line->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: rgba(128, 128, 128, 90);");
    return line;
}

QWidget* headerBar(const QString& title, QWidget* parent, QHBoxLayout** row) {
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* label = new QLabel(title, bar);
    auto font = label->font();
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    // The stretch comes before anything the caller adds to the row, so those widgets end up at the
    // right-hand end.
    layout->addStretch(1);
    LiquidGlass::sidebarHeader(*bar);
    if (row) *row = layout;
    return bar;
}

QWidget* emptyState(const char* symbolName, const QString& title, const QString& captionText, QWidget* parent,
                    int symbolSize) {
    auto* state = new QWidget(parent);
    auto* stack = new QVBoxLayout(state);
    stack->setSpacing(12);
    stack->addStretch(1);
    auto* picture = symbol(symbolName, symbolSize, state);
    picture->setAlignment(Qt::AlignCenter);
    // A disabled label draws its pixmap dimmed, which keeps the picture in the background.
    picture->setEnabled(false);
    stack->addWidget(picture);
    auto* heading = new QLabel(title, state);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet("color: palette(mid);");
    stack->addWidget(heading);
    auto* line = caption(captionText, state, true);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    stack->addWidget(line);
    stack->addStretch(1);
    return state;
}

QLabel* caption(const QString& text, QWidget* parent, bool secondary, bool monospaced) {
    auto* label = new QLabel(text, parent);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    // The size comes from the label's own font even for monospaced text, so both kinds match. A 10
    // point font gives 8.5; at 8 points the floor turns 6.5 into 7.
    font.setPointSizeF(std::max(7.0, label->font().pointSizeF() - 1.5));
    label->setFont(font);
    if (secondary) label->setStyleSheet(TextContrast::secondaryTextStyle());
    return label;
}

QPushButton* captionButton(const QString& title, const QString& name, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    auto font = button->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1.5));
    button->setFont(font);
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    return button;
}

QGroupBox* group(const QString& title, QWidget* parent, QVBoxLayout** content) {
    auto* box = new QGroupBox(title, parent);
    auto* stack = new QVBoxLayout(box);
    stack->setSpacing(8);
    // With an alignment set, the stack keeps its natural size in the top left corner instead of
    // spreading over a taller box.
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (content) *content = stack;
    return box;
}

QVBoxLayout* scrollingStack(QWidget& owner, int spacing) {
    // The owner must not have a layout yet, because Qt does not install a second one.
    auto* outer = new QVBoxLayout(&owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(&owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(spacing);
    // QScrollArea needs the content's layout to be in place before this call; it also takes
    // ownership of the content.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return stack;
}

QLabel* symbol(const char* name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::icon(name).pixmap(size, size));
    label->setAccessibleName(QString());
    return label;
}

void detach(Platform::Core::Task<> work) {
    // An error without a handler of its own still leaves a line in the log.
    detach(std::move(work), [](const std::string& error) {
        Platform::Core::Log::line("[OrvantaApp] ", "a panel action failed: " + error);
    });
}

void detach(Platform::Core::Task<> work, std::function<void(const std::string&)> failed) {
    Platform::Core::spawn(Platform::Core::mainExecutor(), guarded(std::move(work), std::move(failed)));
}

}  // namespace OrvantaApp::PanelWidgets
