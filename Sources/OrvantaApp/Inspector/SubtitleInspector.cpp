/*
 * Builds the tab's fixed widgets once in the constructor and fills the track and cue rows from the
 * engine's state in refresh. The actions only start commands and do not refresh the rows
 * themselves, so refresh has to be called again when the tracks or the playhead change. The engine
 * is held weakly, and each entry point locks it first and does nothing once it is gone. Import and
 * quick add run as detached coroutines that keep the engine alive, reach the widget through a
 * QPointer and are counted in a shared counter that can outlive the widget.
 */
#include "OrvantaApp/Inspector/SubtitleInspector.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "CoreMediaPlus/NamedEnum.h"
#include "OrvantaAPI/Facades/SubtitleAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

using CoreMediaPlus::Rational;

std::optional<std::filesystem::path> chooseWithDialog(QWidget* parent) {
    const auto name = QFileDialog::getOpenFileName(parent, "Import SRT", QString(),
                                                   "SubRip subtitles (*.srt);;Text files (*.txt);;All files (*)");
    if (name.isEmpty()) return std::nullopt;
    return std::filesystem::path(name.toStdString());
}

// One chooser serves all inspectors. The reference lets setFileChooser replace the stored function
// in place.
SubtitleInspector::FileChooser& chooser() {
    static SubtitleInspector::FileChooser chosen = chooseWithDialog;
    return chosen;
}

void clear(QVBoxLayout& layout) {
    // takeAt hands over the layout item but not the widget it shows, so each is disposed of
    // separately. deleteLater keeps the widget alive until the event loop gets to it, and hiding
    // it first keeps the old row from showing beside its replacement.
    while (auto* item = layout.takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A size of 24.9 shows as "24". The bound 9.0e18 lies just under the largest long long, about
// 9.22e18, because converting a double beyond that range is undefined. Infinity and NaN take the
// first return as well.
QString sizeText(double size) {
    // Whole points, truncated; a size past what an integer holds shows as it is.
    if (!std::isfinite(size) || std::fabs(size) >= 9.0e18) return QString::number(size);
    return QString::number(static_cast<long long>(std::trunc(size)));
}

// The caller raises the count before starting the work, and this lowers it on both ways out. The
// exception is thrown on so that the failure handler given to detach still gets it. Holding the
// counter by shared pointer lets the work finish after the inspector is destroyed.
Platform::Core::Task<> runCounted(Platform::Core::Task<> work, std::shared_ptr<int> running) {
    try {
        co_await std::move(work);
    } catch (...) {
        --*running;
        throw;
    }
    --*running;
}

}  // namespace

void SubtitleInspector::setFileChooser(FileChooser chosen) {
    // An empty function brings back the standard dialog, so the stored chooser can be called
    // without a check.
    chooser() = chosen ? std::move(chosen) : FileChooser(chooseWithDialog);
}

SubtitleInspector::SubtitleInspector(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(std::move(engine)) {
    setObjectName("inspector.subtitles");
    auto* stack = PanelWidgets::scrollingStack(*this, 16);
    auto* content = stack->parentWidget();

    QVBoxLayout* tracksGroup = nullptr;
    stack->addWidget(PanelWidgets::group("Subtitle Tracks", content, &tracksGroup));
    // The rows get a layout of their own inside the group, so refresh can empty it without
    // removing the buttons and the message below. The active cues are set up the same way.
    tracks_ = new QVBoxLayout;
    tracks_->setSpacing(8);
    tracksGroup->addLayout(tracks_);
    auto* buttons = new QHBoxLayout;
    addTrack_ =
        PanelWidgets::captionButton("Add Track", "Add subtitle track", "Create a new empty subtitle track", content);
    import_ = PanelWidgets::captionButton("Import SRT", "Import SRT file",
                                          "Open a file picker to import subtitles from an SRT file", content);
    buttons->addWidget(addTrack_);
    buttons->addStretch(1);
    buttons->addWidget(import_);
    tracksGroup->addLayout(buttons);
    message_ = PanelWidgets::caption(QString(), content);
    message_->setObjectName("importMessage");
    message_->setWordWrap(true);
    message_->setStyleSheet("color: #d9534f;");
    message_->hide();
    tracksGroup->addWidget(message_);

    QVBoxLayout* activeGroup = nullptr;
    stack->addWidget(PanelWidgets::group("Active Subtitle", content, &activeGroup));
    active_ = new QVBoxLayout;
    active_->setSpacing(8);
    activeGroup->addLayout(active_);

    QVBoxLayout* quick = nullptr;
    quickGroup_ = PanelWidgets::group("Quick Add", content, &quick);
    cueText_ = new QLineEdit(quickGroup_);
    cueText_->setPlaceholderText("Subtitle text");
    quick->addWidget(cueText_);
    quickAdd_ = PanelWidgets::captionButton(
        "Add at Playhead", "Add subtitle at playhead",
        "Insert the subtitle text at the current playhead position with a 3 second duration", quickGroup_);
    quickAdd_->setEnabled(false);
    quick->addWidget(quickAdd_);
    stack->addWidget(quickGroup_);
    stack->addStretch(1);

    // The button follows the text from here on, and clearing the field after a quick add disables
    // it again.
    connect(cueText_, &QLineEdit::textChanged, this,
            [this](const QString& text) { quickAdd_->setEnabled(!text.isEmpty()); });
    connect(quickAdd_, &QPushButton::clicked, this, [this] { addAtPlayhead(); });
    connect(addTrack_, &QPushButton::clicked, this, [this] {
        // The engine is passed as an argument instead of being captured. The inner lambda object
        // is gone at the end of this statement while its coroutine may still be suspended;
        // arguments are kept in the coroutine's own frame, captures are not.
        if (const auto engine = engine_.lock())
            PanelWidgets::detach([](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine) -> Platform::Core::Task<> {
                co_await engine->subtitles().addSubtitleTrack("Subtitles");
            }(engine));
    });
    connect(import_, &QPushButton::clicked, this, [this] {
        if (auto file = chooser()(this)) importFile(std::move(*file));
    });
    refresh();
}

void SubtitleInspector::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    // The playhead moves sixty times a second during playback: the rows are rebuilt only when what they
    // show changes.
    const auto& tracks = engine->subtitles().subtitleTracks();
    // Holds two entries per track, the name and then the count: a track "Subtitles" with 3 cues
    // adds "Subtitles" and "3 cues". The loop that builds the rows relies on this pairing and
    // steps by two.
    QStringList trackTexts;
    for (const auto& track : tracks)
        trackTexts << QString::fromStdString(track->name()) << QString::number(track->cues().size()) + " cues";
    const Rational now = engine->transport().currentTime();
    std::vector<TimelineKit::SubtitleCue> cues;
    QStringList cueTexts;
    for (const auto& track : tracks) {
        // A track gives at most one cue here, and a track with none at the playhead adds nothing
        // to either list.
        auto cue = track->cue(now);
        if (!cue) continue;
        // This string is only compared, not shown. It has to cover everything a cue block
        // displays, or a change to a left-out property would not redraw the block. Position and
        // alignment are packed into one number, so position 1 with alignment 2 gives 5, which
        // stays unique while alignment values run from 0 to 2.
        cueTexts << QString::fromStdString(cue->id.string() + cue->text + cue->style.fontName) +
                        QString::number(cue->style.fontSize) +
                        QString::number(static_cast<int>(cue->style.position) * 3 +
                                        static_cast<int>(cue->style.alignment));
        cues.push_back(std::move(*cue));
    }
    // Quick add writes to the first track, so it is offered only when there is one.
    quickGroup_->setVisible(!tracks.empty());

    // The count check matters on the first call without tracks: both text lists are empty and
    // therefore equal, yet the "No subtitle tracks" line still has to be added.
    if (trackTexts != shownTracks_ || tracks_->count() == 0) {
        shownTracks_ = trackTexts;
        clear(*tracks_);
        if (tracks.empty()) {
            auto* none = PanelWidgets::caption("No subtitle tracks", this, true);
            none->setObjectName("trackRow");
            tracks_->addWidget(none);
        }
        for (qsizetype i = 0; i + 1 < trackTexts.size(); i += 2) {
            auto* row = new QWidget(this);
            row->setObjectName("trackRow");
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(PanelWidgets::symbol("captions.bubble", 11, row));
            layout->addWidget(PanelWidgets::caption(trackTexts[i], row));
            layout->addStretch(1);
            layout->addWidget(PanelWidgets::caption(trackTexts[i + 1], row, true));
            // trackRows reads the row's text back from this name.
            row->setAccessibleName(trackTexts[i] + ", " + trackTexts[i + 1]);
            tracks_->addWidget(row);
        }
    }

    // As with the tracks, an empty layout is filled even if the texts match, so that the
    // placeholder appears on the first call.
    if (cueTexts == shownCues_ && active_->count() > 0) return;
    shownCues_ = cueTexts;
    clear(*active_);
    for (const auto& cue : cues) {
        auto* block = new QWidget(this);
        block->setObjectName("activeCue");
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto* text = new QLabel(QString::fromStdString(cue.text), block);
        // Keeps markup in a cue, such as "<i>", as literal characters; a QLabel would otherwise
        // detect and render rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // activeCues finds the label by this name.
        text->setObjectName("cueText");
        lines->addWidget(text);
        lines->addWidget(PanelWidgets::caption(
            "Font: " + QString::fromStdString(cue.style.fontName) + "    Size: " + sizeText(cue.style.fontSize), block,
            true));
        lines->addWidget(PanelWidgets::caption(
            "Position: " + QString::fromUtf8(CoreMediaPlus::rawValue(cue.style.position).data()) +
                "    Align: " + QString::fromUtf8(CoreMediaPlus::rawValue(cue.style.alignment).data()),
            block, true));
        active_->addWidget(block);
    }
    if (active_->count() == 0) active_->addWidget(PanelWidgets::caption("No subtitle at playhead", this, true));
}

void SubtitleInspector::importFile(std::filesystem::path file) {
    const auto engine = engine_.lock();
    if (!engine) return;
    ++*running_;
    // Removes the message of an earlier failure, so that after a successful import none is left
    // showing.
    message_->hide();
    QPointer<SubtitleInspector> self(this);
    const auto name = QString::fromStdString(file.filename().string());
    // A file that cannot be read throws; a refused import answers with its error. Both are shown the same way.
    const auto showFailure = [self, name](const std::string& error) {
        // The import may end after the tab has been closed, in which case there is nowhere to show
        // the failure.
        if (!self) return;
        self->message_->setText("Could not import " + name + ": " + QString::fromStdString(error));
        self->message_->show();
    };
    // A failure arrives by one of two routes: a failed result calls the handler inside the inner
    // coroutine, while an exception passes through runCounted, which lowers the count, and reaches
    // the handler given to detach.
    PanelWidgets::detach(runCounted(
                             [](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, std::filesystem::path file,
                                std::function<void(const std::string&)> refused) -> Platform::Core::Task<> {
                                 const auto result = co_await engine->subtitles().importSRT(std::move(file));
                                 if (result.isFailure()) refused(result.error().message());
                             }(engine, std::move(file), showFailure),
                             running_),
                         showFailure);
}

void SubtitleInspector::addAtPlayhead() {
    const auto engine = engine_.lock();
    // The text is checked again because this method is public and can be called while the button
    // is disabled.
    if (!engine || cueText_->text().isEmpty()) return;
    const auto& tracks = engine->subtitles().subtitleTracks();
    if (tracks.empty()) return;
    const Rational start = engine->transport().currentTime();
    // With the playhead at 10 seconds the cue runs from 10 to 13. Start, end and text are fixed
    // here, so later playback or typing does not alter the cue being added.
    const Rational end = start + Rational(3, 1);
    ++*running_;
    QPointer<SubtitleInspector> self(this);
    PanelWidgets::detach(runCounted(
        [](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid track, std::string text,
           Rational start, Rational end, QPointer<SubtitleInspector> self) -> Platform::Core::Task<> {
            co_await engine->subtitles().addSubtitleCue(track, std::move(text), start, end,
                                                        TimelineKit::SubtitleStyle::defaultStyle());
            // The widget may be touched only on the main executor, so the switch comes before self
            // is tested. If adding the cue throws, this point is not reached and the typed text
            // stays in the field.
            co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
            if (self) self->cueText_->clear();
        }(engine, tracks.front()->id(), cueText_->text().toStdString(), start, end, self),
        running_));
}

QStringList SubtitleInspector::trackRows() const {
    QStringList rows;
    for (int i = 0; i < tracks_->count(); ++i) {
        auto* widget = tracks_->itemAt(i)->widget();
        // The placeholder is itself a label and is read by its text. A track row is a plain
        // widget, so the cast gives null and the accessible name is used.
        const auto* label = qobject_cast<QLabel*>(widget);
        rows << (label ? label->text() : widget->accessibleName());
    }
    return rows;
}

QStringList SubtitleInspector::activeCues() const {
    QStringList cues;
    for (int i = 0; i < active_->count(); ++i) {
        auto* widget = active_->itemAt(i)->widget();
        // The "No subtitle at playhead" line has no child of this name and is left out, so the
        // result is empty when no cue is active.
        if (auto* text = widget->findChild<QLabel*>("cueText")) cues << text->text();
    }
    return cues;
}

// isHidden tells whether the group itself was hidden. isVisible would also be false whenever the
// tab or its window is not on screen.
bool SubtitleInspector::showsQuickAdd() const { return !quickGroup_->isHidden(); }

// A new import hides the label but leaves the old text in it, so the text counts only while the
// label is shown.
QString SubtitleInspector::importMessage() const { return message_->isHidden() ? QString() : message_->text(); }

}  // namespace OrvantaApp
