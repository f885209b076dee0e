/*
 * Builds the export page and keeps it in step with the engine. Buttons send commands to the export
 * facade, and refresh reads the timeline, project rate and export state back into the widgets; it
 * runs after construction, on picker changes, after a start and through the repaint bridge. The
 * engine is held weakly, so code that needs it locks it first and does nothing once it is gone.
 * Save dialog, replace question and file revealer are function objects copied from shared defaults
 * when a page is built. `confirmedPath_` links browsing to starting, so one file isn't asked about
 * twice.
 */
#include "OrvantaApp/Deliver/DeliverView.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>

#include <algorithm>
#include <cmath>

#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/HomePath.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/LiquidGlass.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaApp {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> chooseWithDialog(QWidget* parent, const QString& fileName) {
    // The dialog asks itself before replacing an existing file.
    const auto chosen =
        QFileDialog::getSaveFileName(parent, "Export Location", fileName, "Movies (*.mp4 *.mov *.m4v);;All files (*)");
    // Qt returns an empty string when the dialog is cancelled; none tells the caller to leave the
    // path field alone.
    if (chosen.isEmpty()) return std::nullopt;
    return fs::path(chosen.toStdString());
}

bool askToReplace(QWidget* parent, const fs::path& file) {
    const auto name = QString::fromStdString(file.filename().string());
    QMessageBox box(QMessageBox::Question, "Replace File",
                    "“" + name + "” already exists. Do you want to replace it with the export?", QMessageBox::Cancel,
                    parent);
    auto* replace = box.addButton("Replace", QMessageBox::AcceptRole);
    // Cancel is the default, so pressing Enter by reflex doesn't replace the file.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Only a click on this very button counts as consent; closing the box or pressing Escape
    // leaves another button as the clicked one.
    return box.clickedButton() == replace;
}

// The desktop's file manager selects the file when it offers the freedesktop interface; otherwise the
// folder is opened.
void revealInFileManager(const fs::path& file) {
    const auto url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    auto bus = QDBusConnection::sessionBus();
    const QString service = "org.freedesktop.FileManager1";
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        auto call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
        // ShowItems takes a list of file URIs and a startup id, in that order, which is why a
        // single file is still wrapped in a list.
        call << QStringList{url.toString()} << QString();
        // Sending only queues the message and doesn't wait for a reply, so the page isn't blocked
        // by a slow file manager. If it can't be queued, the folder is opened below.
        if (bus.send(call)) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

// The default lives in a function-local static, made on first use with the real dialog. Callers
// get a reference, so the setter replaces the value that later pages copy. The two functions below
// work the same way.
DeliverView::SaveChooser& defaultChooser() {
    static DeliverView::SaveChooser chooser = chooseWithDialog;
    return chooser;
}
DeliverView::ReplaceConfirmer& defaultConfirmer() {
    static DeliverView::ReplaceConfirmer confirmer = askToReplace;
    return confirmer;
}
DeliverView::FileRevealer& defaultRevealer() {
    static DeliverView::FileRevealer revealer = revealInFileManager;
    return revealer;
}

// Fills a combo box with one item per choice and stores the enum's integer as item data. The
// selected... getters cast that data back, so they depend neither on the order of the items nor on
// their text. If `initial` isn't in the list, the first item stays current, as Qt selects it on
// insertion.
template <class Choice, std::size_t N>
QComboBox* picker(const std::array<Choice, N>& all, Choice initial, const char* suffix, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto choice : all) {
        const auto text = label(choice);
        box->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) + suffix,
                     static_cast<int>(choice));
        if (choice == initial) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

QWidget* labelledRow(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, row));
    layout->addWidget(control, 1);
    return row;
}

// A symbol in the colour of its meaning, hidden from accessibility.
QLabel* colouredSymbol(const char* name, const QColor& colour, QWidget* parent) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paintSymbol(painter, name, QRectF(0, 0, 16, 16), colour);
    // Painting must end before the pixmap is copied into the label, as a pixmap shouldn't be
    // copied while a painter is active on it.
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAccessibleName(QString());
    return label;
}

// A centred column of the status block.
QVBoxLayout* statusColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return column;
}

QWidget* outcomeRow(const char* symbol, const QColor& colour, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the symbol and text together in the middle.
    layout->addStretch(1);
    layout->addWidget(colouredSymbol(symbol, colour, row));
    layout->addWidget(PanelWidgets::caption(text, row));
    layout->addStretch(1);
    return row;
}

// std::filesystem treats "~" as an ordinary name, so it has to be expanded before the path is used
// on disk.
fs::path expandTilde(const QString& text) { return fs::path(withHomeExpanded(text).toStdString()); }

}  // namespace

// Creates all the widgets, then connects them, then refreshes. The order matters: refresh writes
// to widgets from every group, and the pickers take their initial choice before their change
// signal is connected to it. The member pointers are non-owning; Qt's parent chain deletes the
// widgets.
DeliverView::DeliverView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      chooser_(defaultChooser()),
      confirmer_(defaultConfirmer()),
      revealer_(defaultRevealer()) {
    setObjectName("pane.deliver");
    setAccessibleName("Deliver");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(PanelWidgets::headerBar("Deliver", this));
    stack->addWidget(PanelWidgets::divider(this));
    auto* body = new QWidget(this);
    stack->addWidget(body, 1);
    auto* content = PanelWidgets::scrollingStack(*body, 16);
    // The controls are parented to the widget that carries the scrolled layout, not to the page
    // itself.
    auto* area = content->parentWidget();

    // `group` returns the box to place on the page and hands back, through the pointer, the layout
    // that its rows go into.
    QVBoxLayout* format = nullptr;
    content->addWidget(PanelWidgets::group("Format", area, &format));
    codec_ = picker(allExportFormats, ExportFormat::h264, "", area);
    codec_->setAccessibleName("Export codec");
    resolution_ = picker(allExportResolutions, ExportResolution::r1080p, "", area);
    resolution_->setAccessibleName("Export resolution");
    frameRate_ = picker(allExportFrameRates, ExportFrameRate::fps24, " fps", area);
    frameRate_->setAccessibleName("Export frame rate");
    format->addWidget(labelledRow("Codec", codec_, area));
    format->addWidget(labelledRow("Resolution", resolution_, area));
    format->addWidget(labelledRow("Frame Rate", frameRate_, area));

    QVBoxLayout* output = nullptr;
    content->addWidget(PanelWidgets::group("Output", area, &output));
    auto* pathRow = new QHBoxLayout;
    path_ = new QLineEdit("~/Desktop/export.mp4", area);
    path_->setPlaceholderText("Output Path");
    path_->setAccessibleName("Output Path");
    auto pathFont = path_->font();
    // A font sized in pixels reports a point size of -1, so the floor of 7 covers that case as
    // well as very small fonts. A 13 point font becomes 11.5.
    pathFont.setPointSizeF(std::max(7.0, pathFont.pointSizeF() - 1.5));
    path_->setFont(pathFont);
    browse_ = PanelWidgets::captionButton("Browse...", "Browse output location",
                                          "Open a file dialog to choose the export destination", area);
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse_);
    output->addLayout(pathRow);
    duration_ = PanelWidgets::caption(QString(), area, false, true);
    size_ = PanelWidgets::caption(QString(), area, false, true);
    for (auto [title, value] : {std::pair{"Duration:", duration_}, std::pair{"Est. Size:", size_}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(PanelWidgets::caption(title, area, true));
        row->addWidget(value, 1);
        output->addLayout(row);
    }

    auto* statusHolder = new QWidget(area);
    // The order of the pages is fixed: idle is added first and has index 0, exporting has index 1.
    // Refresh selects them by these numbers.
    statusBlock_ = new QStackedLayout(statusHolder);
    // Not exporting: Start Render, always there for the next export, above the last export's outcome.
    auto* idle = new QWidget(statusHolder);
    auto* idleColumn = statusColumn(idle);
    start_ = new QPushButton(appIcon("arrow.up.doc"), "Start Render", idle);
    start_->setObjectName("startRender");
    start_->setAccessibleName("Start Render");
    start_->setAccessibleDescription("Begin exporting the timeline with the selected format settings");
    start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start_->setMinimumHeight(start_->sizeHint().height() + 16);
    LiquidGlass::prominentButton(*start_);
    idleColumn->addWidget(start_);
    complete_ = new QWidget(idle);
    auto* completeColumn = statusColumn(complete_);
    completeColumn->addWidget(outcomeRow("checkmark.circle.fill", QColor(52, 199, 89), "Export Complete", complete_));
    reveal_ = PanelWidgets::captionButton("Reveal in Folder", "Reveal in Folder",
                                          "Open the exported file location in the file manager", complete_);
    completeColumn->addWidget(reveal_, 0, Qt::AlignHCenter);
    idleColumn->addWidget(complete_);
    failed_ = new QWidget(idle);
    auto* failedColumn = statusColumn(failed_);
    failedColumn->addWidget(outcomeRow("exclamationmark.triangle.fill", QColor(255, 59, 48), "Export Failed", failed_));
    failure_ = PanelWidgets::caption(QString(), failed_, true);
    failure_->setWordWrap(true);
    failure_->setAlignment(Qt::AlignCenter);
    // Room for three lines of text plus 2 pixels, so a long error can't push the rest of the page
    // down. With a line spacing of 15 that is 47 pixels.
    failure_->setMaximumHeight(failure_->fontMetrics().lineSpacing() * 3 + 2);
    failedColumn->addWidget(failure_);
    dismiss_ = PanelWidgets::captionButton("Dismiss", "Dismiss error", "Clear the export error message", failed_);
    failedColumn->addWidget(dismiss_, 0, Qt::AlignHCenter);
    idleColumn->addWidget(failed_);
    statusBlock_->addWidget(idle);
    // Exporting.
    auto* exporting = new QWidget(statusHolder);
    auto* exportingColumn = statusColumn(exporting);
    exportingColumn->addWidget(PanelWidgets::caption("Exporting...", exporting), 0, Qt::AlignHCenter);
    progress_ = new QProgressBar(exporting);
    // Steps of a tenth of a percent, finer than the whole percent in the text, so the bar moves
    // smoothly in a long export.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setAccessibleName("Export progress");
    exportingColumn->addWidget(progress_);
    percent_ = PanelWidgets::caption(QString(), exporting, true, true);
    percent_->setAccessibleName(QString());
    exportingColumn->addWidget(percent_, 0, Qt::AlignHCenter);
    cancel_ = PanelWidgets::captionButton("Cancel", "Cancel export", "Stop the current export operation", exporting);
    exportingColumn->addWidget(cancel_, 0, Qt::AlignHCenter);
    statusBlock_->addWidget(exporting);
    content->addWidget(statusHolder);
    content->addStretch(1);

    connect(browse_, &QPushButton::clicked, this, [this] { browseOutputLocation(); });
    connect(start_, &QPushButton::clicked, this, [this] { startExport(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelExport(); });
    connect(reveal_, &QPushButton::clicked, this, [this] { reveal(); });
    connect(dismiss_, &QPushButton::clicked, this, [this] { dismiss(); });
    // This signal also fires when code changes the index, so followProjectRate causes a nested
    // refresh. A codec change leaves the path as it is; the extension is corrected when the export
    // starts.
    for (auto* box : {codec_, resolution_, frameRate_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // textEdited fires for the user's typing but not for setText. Code that sets the path must
    // therefore update the confirmation itself, as browseOutputLocation and finalOutputPath do.
    connect(path_, &QLineEdit::textEdited, this, [this] { confirmedPath_.reset(); });

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    bridge_->watch(engine->timeline().changed());
    bridge_->watch(engine->exportAPI().changed());
    bridge_->watch(engine->changed());
    // Fills the labels that were created empty and picks up an export that is already running.
    refresh();
}

DeliverView::~DeliverView() = default;

// Changes what pages built from now on will use; an existing page keeps the copy it took in its
// constructor. An empty function puts the application's own dialog back, and the two setters below
// follow the same rule.
void DeliverView::setDefaultSaveChooser(SaveChooser chooser) {
    defaultChooser() = chooser ? std::move(chooser) : SaveChooser(chooseWithDialog);
}
void DeliverView::setDefaultReplaceConfirmer(ReplaceConfirmer confirmer) {
    defaultConfirmer() = confirmer ? std::move(confirmer) : ReplaceConfirmer(askToReplace);
}
void DeliverView::setDefaultFileRevealer(FileRevealer revealer) {
    defaultRevealer() = revealer ? std::move(revealer) : FileRevealer(revealInFileManager);
}

ExportFormat DeliverView::selectedFormat() const { return static_cast<ExportFormat>(codec_->currentData().toInt()); }
ExportResolution DeliverView::selectedResolution() const {
    return static_cast<ExportResolution>(resolution_->currentData().toInt());
}
ExportFrameRate DeliverView::selectedFrameRate() const {
    return static_cast<ExportFrameRate>(frameRate_->currentData().toInt());
}

QString DeliverView::durationText() const { return duration_->text(); }
QString DeliverView::sizeText() const { return size_->text(); }
QString DeliverView::percentText() const { return percent_->text(); }
QString DeliverView::failureText() const { return failure_->text(); }

// The rate offered is the project's: at first, and again whenever the project's rate changes (the first clip
// placed sets it); a rate the user picks stays until then.
void DeliverView::followProjectRate(const OrvantaAPI::OrvantaEngine& engine) {
    const auto& rate = engine.project().settings.frameRate;
    // The optional is empty at first, so the first call always goes on to set the picker.
    if (followedRate_ == rate) return;
    // Stored before the picker is touched: setCurrentIndex can emit a change that runs refresh and
    // comes back here, and the nested call then returns at once. It is also stored when no offered
    // rate matches, which leaves the picker alone until the project's rate changes again.
    followedRate_ = rate;
    if (const auto choice = exportFrameRateOf(rate)) {
        const int index = frameRate_->findData(static_cast<int>(*choice));
        if (index >= 0) frameRate_->setCurrentIndex(index);
    }
}

// Rewrites the whole page from the engine's present state instead of applying single changes, so
// it can be called at any time and repeated calls do no harm.
void DeliverView::refresh() {
    const auto engine = engine_.lock();
    if (!engine) return;
    followProjectRate(*engine);
    const auto& duration = engine->timeline().duration();
    duration_->setText(formatDuration(duration, engine->project().settings.frameRate));
    size_->setText(estimatedSize(duration, selectedFormat(), selectedResolution()));
    // An invalid duration has a zero denominator and is ruled out before the comparison. An empty
    // timeline also leaves the button disabled.
    start_->setEnabled(duration.denominator() != 0 && duration > CoreMediaPlus::Rational(0, 1));

    const auto& exporter = engine->exportAPI();
    const auto& outcome = exporter.lastOutcome();
    // The order decides: a running export hides any earlier outcome, and a cancelled one matches
    // neither complete nor failed, so it falls through to ready.
    if (exporter.isExporting()) status_ = Status::exporting;
    else if (outcome && outcome->succeeded) status_ = Status::complete;
    else if (outcome && !outcome->cancelled) status_ = Status::failed;
    else status_ = Status::ready;
    // Complete and failed share the idle page with Start Render; the two lines below choose which
    // outcome, if any, shows under the button.
    statusBlock_->setCurrentIndex(status_ == Status::exporting ? 1 : 0);
    complete_->setVisible(status_ == Status::complete);
    failed_->setVisible(status_ == Status::failed);

    const double progress = exporter.progress();
    // The percentage is cut, not rounded, so "100%" doesn't appear early: 0.996 reads 99%, while
    // the bar stands at 996 of 1000.
    const auto percent = std::isfinite(progress) ? static_cast<long long>(std::clamp(progress, 0.0, 1.0) * 100.0) : 0;
    progress_->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000.0)));
    progress_->setAccessibleDescription(QString::number(percent) + " percent");
    percent_->setText(QString::number(percent) + "%");
    // Status is failed only when there is an outcome, so the dereference has a value. In the other
    // states the old message is cleared.
    failure_->setText(status_ == Status::failed ? QString::fromStdString(outcome->message) : QString());
}

void DeliverView::browseOutputLocation() {
    // Only the file name is proposed to the dialog: "~/Desktop/export.mp4" becomes "export.mp4".
    const auto name = QString::fromStdString(expandTilde(path_->text()).filename().string());
    // Without a chooser the call acts like a cancelled dialog.
    const auto chosen = chooser_ ? chooser_(this, name) : std::nullopt;
    if (!chosen) return;
    // The extension is corrected here already, so the field shows the name the export will use
    // with the present codec.
    const auto text = withContainerExtension(QString::fromStdString(chosen->string()), selectedFormat());
    path_->setText(text);
    // The dialog asked about replacing the path it chose, not one whose extension changed since.
    if (fs::path(text.toStdString()) == *chosen) confirmedPath_ = *chosen;
    else confirmedPath_.reset();
}

// Settles the path for an export: corrects the extension, makes the path absolute and asks before
// replacing a file. None means the user didn't agree, and nothing may be written. The field keeps
// a corrected extension even then.
std::optional<fs::path> DeliverView::finalOutputPath() {
    const auto corrected = withContainerExtension(path_->text(), selectedFormat());
    if (corrected != path_->text()) {
        path_->setText(corrected);
        // Consent given for the old name doesn't carry over to the corrected one, which may be a
        // different existing file.
        confirmedPath_.reset();
    }
    // Made absolute so that it doesn't depend on the working directory later and can be compared
    // with the full path the dialog returned.
    const fs::path file = fs::absolute(expandTilde(corrected));
    std::error_code error;
    // These overloads report an error through `error` instead of throwing. An empty
    // `confirmedPath_` differs from any file, so a typed path that names an existing file leads to
    // the question.
    if (fs::exists(file, error) && !fs::is_directory(file, error) && confirmedPath_ != file) {
        // A missing confirmer counts as a refusal, so nothing is replaced without an answer.
        if (!confirmer_ || !confirmer_(this, file)) return std::nullopt;
    }
    return file;
}

// Does nothing while an export runs, so a second one can't be started from any page. The export
// itself runs in a detached coroutine that receives the engine, path and settings as parameters:
// these are kept in the coroutine's frame, whereas captures would die with the temporary lambda.
// The shared pointer among them keeps the engine alive until the export ends, even if this page is
// closed first.
void DeliverView::startExport() {
    const auto engine = engine_.lock();
    if (!engine || engine->exportAPI().isExporting()) return;
    const auto file = finalOutputPath();
    if (!file) return;
    // The last outcome is cleared only once the path is settled, so declining the replace question
    // leaves it on the page.
    engine->exportAPI().dismissOutcome();
    // The outcome is the facade's; the page follows it through its announcements.
    PanelWidgets::detach(
        [](std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, fs::path file, Platform::Media::ExportPreset preset,
           OrvantaAPI::ExportAPI::Settings settings) -> Platform::Core::Task<> {
            (void)co_await engine->exportAPI().exportTo(std::move(file), preset, std::move(settings));
        }(engine, *file, mapToExportPreset(selectedFormat(), selectedResolution()),
                                                     exportSettings(selectedResolution(), selectedFrameRate())));
    // Updates the page right away instead of waiting for the next announcement.
    refresh();
}

// Only passes the request on; the page leaves its exporting state when a refresh finds that the
// facade has stopped.
void DeliverView::cancelExport() {
    if (const auto engine = engine_.lock()) engine->exportAPI().cancelExport();
}

void DeliverView::reveal() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& outcome = engine->exportAPI().lastOutcome();
    // The outcome's path comes first because the field may have been edited since the export
    // ended. The path is copied, so it doesn't depend on the outcome that is dismissed below.
    const fs::path file = outcome ? outcome->outputURL : fs::absolute(expandTilde(path_->text()));
    if (revealer_) revealer_(file);
    engine->exportAPI().dismissOutcome();
}

// Clears the facade's outcome, not the widgets; the next refresh hides the failure block and
// empties its text.
void DeliverView::dismiss() {
    if (const auto engine = engine_.lock()) engine->exportAPI().dismissOutcome();
}

}  // namespace OrvantaApp
